// A fresh directory under the system's temporary directory, removed with everything in it at
// the end of the scope.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Owns one directory for the length of a scope, so each test works on files of its own. mkdtemp
// fills in the X's of the pattern in place, hence the mutable string.
class TempDirectory {
public:
    TempDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sandrel-lm-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary directory";
            // ADD_FAILURE records the failure but does not leave the constructor.
            return;
        }
        directory = pattern;
    }
    ~TempDirectory() {
        // The error_code overload reports a failed removal through its argument; an exception
        // leaving the destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }
    std::string operator/(const std::string& name) const { return (directory / name).string(); }

private:
    std::filesystem::path directory;
};

inline std::vector<std::uint8_t> readBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
