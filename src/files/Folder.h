// Whether a path names a folder. The file readers refuse one as a file that cannot be opened:
// std::ifstream and fopen open a folder on Linux (and fail only at the first read) but not on
// Windows, and a reader must behave alike on both.
#pragma once

#include <filesystem>
#include <system_error>

inline bool isFolder(const std::filesystem::path& path) {
    std::error_code notChecked;
    return std::filesystem::is_directory(path, notChecked);
}
