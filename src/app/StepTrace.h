// A record of the steps start-up, the frame and the shutdown take, for tests that check their
// order. Off unless a test switches it on; STEP(program, name, call) runs a step and, when the
// trace is on, notes its name.
#pragma once

#include <string>
#include <vector>

struct StepTrace {
    bool enabled = false;
    std::vector<std::string> steps;

    void record(const char* step) {
        if (enabled) {
            steps.emplace_back(step);
        }
    }
};

#define STEP(program, name, call) ((program).trace.record(name), (call))
