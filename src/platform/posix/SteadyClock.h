// The real millisecond clock, counted from the moment the clock was made (program start).
#pragma once

#include "platform/Clock.h"

#include <chrono>

class SteadyClock : public Clock {
public:
    std::uint32_t tickCount() override {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

private:
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
