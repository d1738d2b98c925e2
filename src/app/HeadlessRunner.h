// The headless runner, in the spirit of a timedemo: the whole program (the same entry point,
// start-up, main loop, window procedure and shutdown) on the headless platform, fed by a script
// with input per frame, and taking pictures and state dumps at the frames it names.
#pragma once

#include "app/Lifecycle.h"

#include <cstdio>

class HeadlessPlatform;
struct HeadlessScript;

class HeadlessRunner : public RunObserver {
public:
    // Dumps go to output.
    HeadlessRunner(HeadlessPlatform& platform, const HeadlessScript& script,
                   std::FILE* output = stdout)
        : platform(platform), script(script), output(output) {}

    void passStarting(int pass, Program& program) override;
    void framePresented(int pass, Program& program) override;

private:
    HeadlessPlatform& platform;
    const HeadlessScript& script;
    std::FILE* output;
    bool closing = false;
};

// Runs a script file; returns the program's exit code, or 2 when the script cannot be used.
int runHeadless(const char* scriptPath);
