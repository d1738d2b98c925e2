// A clock that moves only when told: the headless runner advances it by a fixed number of
// milliseconds per frame, so a run takes the same course however fast the machine is.
#pragma once

#include "platform/Clock.h"

class VirtualClock : public Clock {
public:
    std::uint32_t tickCount() override { return now; }
    void advance(std::uint32_t milliseconds) { now += milliseconds; }
    void set(std::uint32_t milliseconds) { now = milliseconds; }

private:
    std::uint32_t now = 0;
};
