// Where a message about a file that would not open says the program looked. Started in a folder
// that holds its data files, the program reads them by name from there and the name alone tells
// the user where; started anywhere else it takes them from its data folder, or finds none, and
// the message then ends with the file's absolute path: " (looked for <path>)". Which of the two
// holds is a fact about the whole process, like its working directory, and is set once, before
// any data file is read.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline bool& namingMissingFiles() {
    static bool naming = false;
    return naming;
}

// Empty unless missing files are named; the path is made absolute against the working directory.
inline std::string lookedFor(const std::filesystem::path& path) {
    if (!namingMissingFiles()) {
        return {};
    }
    std::error_code unresolved;
    const std::filesystem::path absolute = std::filesystem::absolute(path, unresolved);
    return " (looked for " + (unresolved ? path : absolute).string() + ")";
}
