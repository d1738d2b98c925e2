// The millisecond tick every timing of the program is read from.
#pragma once

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since the program started. Counting from the start rather than from the
    // machine's boot keeps the count small enough for the float the program holds it in to
    // stay exact to the millisecond for hours.
    virtual std::uint32_t tickCount() = 0;
};
