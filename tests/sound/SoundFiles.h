// A fresh directory for the files of one test, made the working directory while it lives: the
// sound code reads "gunshot.wav" from the working directory.
#pragma once

#include "WavBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Gives one test an empty temporary directory: the constructor enters it and the destructor goes
// back and deletes it. An object must be made while a test is running, since the directory is
// named after that test, and lifetimes must nest because the working directory belongs to the
// whole process.
class WorkingDirectory {
public:
    WorkingDirectory() : previous(std::filesystem::current_path()) {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("sandrel-sound-") + test->test_suite_name() + "-" +
                           test->name() + "-" + std::to_string(getpid());
        // Parameterized tests have slashes in their names, which would otherwise make nested
        // directories.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }

    ~WorkingDirectory() {
        // Leave first, so that the directory being deleted is no longer the current one.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }

    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream file(path / name, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path path;

private:
    std::filesystem::path previous;
};
