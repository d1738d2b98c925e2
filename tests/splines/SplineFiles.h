// Spline data files written by the tests into a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

class SplineFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() /
                 (std::string("sandrel-splines-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Writes the text as it is and returns the file's path.
    std::string writeText(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder / name;
        std::ofstream out(path, std::ios::binary);
        out << text;
        return path.string();
    }

    // One value per line, each ended by endOfLine.
    std::string writeLines(const std::string& name, const std::vector<std::string>& lines,
                           const std::string& endOfLine = "\n") {
        std::string text;
        for (const std::string& line : lines) {
            text += line + endOfLine;
        }
        return writeText(name, text);
    }

    std::filesystem::path folder;
};

// The ten header lines and the coordinate lines of one spline.
inline std::vector<std::string> splineLines(std::initializer_list<std::string> header,
                                            std::initializer_list<float> coordinates) {
    std::vector<std::string> lines(header);
    for (const float value : coordinates) {
        std::string text = std::to_string(value);
        lines.push_back(text);
    }
    return lines;
}

inline std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> lines;
    for (const auto& part : parts) {
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}
