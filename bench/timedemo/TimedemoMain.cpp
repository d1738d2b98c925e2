// timedemo <script> [times.txt]: runs a sandrel-headless script (the same entry point, start-up,
// main loop and shutdown) and measures every main-loop pass on the steady clock, from one
// presented frame to the next. Prints the state dumps the script asks for, then one summary line
// (frames, total seconds, median, 90th and 99th percentile frame time, frames per second); the
// second argument, when given, receives one frame time in milliseconds per line.
#include "app/HeadlessRunner.h"
#include "app/Lifecycle.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/Script.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// The script's own runner, with a stopwatch around it.
class TimingRunner : public RunObserver {
public:
    TimingRunner(HeadlessPlatform& platform, const HeadlessScript& script)
        : runner(platform, script, stdout) {}

    void passStarting(int pass, Program& program) override { runner.passStarting(pass, program); }

    // The first pass's frame ends the start-up; every later one ends one whole pass.
    void framePresented(int pass, Program& program) override {
        const SteadyTime now = std::chrono::steady_clock::now();
        if (havePrevious) {
            frameMilliseconds.push_back(
                std::chrono::duration<double, std::milli>(now - previous).count());
        }
        previous = now;
        havePrevious = true;
        runner.framePresented(pass, program);
    }

    std::vector<double> frameMilliseconds;

private:
    HeadlessRunner runner;
    SteadyTime previous;
    bool havePrevious = false;
};

double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: timedemo <script> [frame-times.txt]\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::fprintf(stderr, "timedemo: cannot read %s\n", argv[1]);
        return 2;
    }
    HeadlessScript script;
    std::string error;
    if (!parseScript(file, script, error)) {
        std::fprintf(stderr, "timedemo: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    HeadlessPlatform platform(script, stderr);
    TimingRunner runner(platform, script);
    const int exitCode = runProgram(platform, &runner, CommandLine{script.mapPath});

    const std::vector<double>& times = runner.frameMilliseconds;
    if (argc == 3) {
        std::FILE* out = std::fopen(argv[2], "w");
        if (out == nullptr) {
            std::fprintf(stderr, "timedemo: cannot write %s\n", argv[2]);
            return 2;
        }
        for (const double ms : times) {
            std::fprintf(out, "%.4f\n", ms);
        }
        std::fclose(out);
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    double total = 0.0;
    for (const double ms : times) {
        total += ms;
    }
    const double seconds = total / 1000.0;
    std::printf("timedemo: frames %zu total %.3f s median %.3f ms p90 %.3f ms p99 %.3f ms "
                "fps %.1f (median fps %.1f)\n",
                times.size(), seconds, percentile(sorted, 0.5), percentile(sorted, 0.9),
                percentile(sorted, 0.99), seconds > 0.0 ? double(times.size()) / seconds : 0.0,
                percentile(sorted, 0.5) > 0.0 ? 1000.0 / percentile(sorted, 0.5) : 0.0);
    return exitCode;
}
