// A record of the steps start-up and the frame take, for tests that check their order. Off unless
// a test switches it on; STEP runs a step and, when the trace is on, notes its source text.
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

#define STEP(program, call) ((program).trace.record(#call), (call))
