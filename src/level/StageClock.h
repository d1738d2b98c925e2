// The seconds each stage of a build takes, noted in order under the stage's name.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

class StageClock {
public:
    explicit StageClock(std::vector<std::pair<std::string, double>>& times) : times(times) {}

    // Notes the time since the last stage (or since the clock was made) as this one's.
    void stage(const char* name) {
        const auto now = std::chrono::steady_clock::now();
        times.emplace_back(name, std::chrono::duration<double>(now - last).count());
        last = now;
    }

private:
    std::vector<std::pair<std::string, double>>& times;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};
