// The headless runner, in the spirit of a timedemo: the whole program (the same entry point,
// start-up, main loop, window procedure and shutdown) on the headless platform, fed by a script
// with input per frame, and taking pictures, state dumps and timed turns at the frames it names.
#pragma once

#include "app/Lifecycle.h"
#include "math/Quaternion.h"

#include <cstdio>

// A timed turn draws this many frames, as the classic engines' timerefresh does.
inline constexpr int TIME_REFRESH_FRAMES = 128;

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
    // The reloads a wait-reload has already seen end.
    int reloadsSeen = 0;
};

// Waits in real time up to seconds for a reload of the level file to end that no earlier wait
// saw, running the reload's steps between frames as the main loop does, and prints
// "wait-reload: frame N: ..." to output: the version loaded, the failure, or that none ended.
// Returns the reloads ended so far.
int waitForReload(Program& program, int pass, double seconds, int reloadsSeen, std::FILE* output);

// A camera's orientation turned about the world's vertical by degrees, the way a level file's
// yaw grows (from the map's +x towards its +y), its pitch kept.
Quaternion turnedAboutVertical(const Quaternion& orientation, float degrees);

// Draws TIME_REFRESH_FRAMES frames turning the current camera once around the vertical in equal
// steps, from its orientation and back to it, waits for GL to finish them and prints
// "timerefresh: 128 frames, T seconds, M ms a frame" to output, timed on the real clock.
void timeRefresh(Program& program, std::FILE* output);

// Runs a script file; returns the program's exit code, or 2 when the script cannot be used.
int runHeadless(const char* scriptPath);
