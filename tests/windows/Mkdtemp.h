// mingw's C library has no mkdtemp, with which the tests' scratch folders are made: the same
// call for the Windows build. The pattern's trailing XXXXXX are replaced until a folder of that
// name could be made; null when none could.
#pragma once

#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

inline char* mkdtemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    constexpr std::size_t SUFFIX = 6;
    if (length < SUFFIX || std::strcmp(pattern + length - SUFFIX, "XXXXXX") != 0) {
        return nullptr;
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> letter(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = length - SUFFIX; i < length; ++i) {
            pattern[i] = LETTERS[letter(random)];
        }
        std::error_code failure;
        if (std::filesystem::create_directory(pattern, failure)) {
            return pattern;
        }
        if (failure) {
            return nullptr;
        }
    }
    return nullptr;
}
