/*
 * Runs the whole program from a script file. runHeadless parses the script and hands runProgram a
 * headless platform and a HeadlessRunner as its observer. The runner finds a frame's entry by pass
 * number: passStarting sets pose, view, light styles and input, and framePresented takes pictures,
 * dumps the state, times a turn and waits for a reload, in that order. The count of reloads
 * already seen is carried from one wait to the next.
 */
#include "app/HeadlessRunner.h"
#include "app/LevelCollision.h"

#include "app/MapLevel.h"
#include "app/Program.h"
#include "app/StateDump.h"
#include "platform/headless/HeadlessPlatform.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

Quaternion turnedAboutVertical(const Quaternion& orientation, float degrees) {
    // A level file's yaw of θ is a turn of 90° − θ about y (see mapFacing): a growing yaw turns
    // the other way round, after the orientation's own pitch.
    const float half = -0.5f * degToRad * degrees;
    // For 90 degrees half is -π/4, which gives (0, -0.707, 0, 0.707), a quarter turn about y the
    // negative way.
    Quaternion turned(0.0f, std::sin(half), 0.0f, std::cos(half));
    turned.preMultiply(orientation);
    return turned;
}

void timeRefresh(Program& program, std::FILE* output) {
    Camera& camera = currentCameraOf(program);
    const Camera start = camera;
    // Work still queued from earlier frames is finished first, or it would count in the measured
    // time.
    glFinish();
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < TIME_REFRESH_FRAMES; ++i) {
        // Each frame starts again from the saved camera and takes its angle from i, so no rounding
        // piles up: frame 32 of 128 looks 90 degrees round, and the last, 127, stops at 357.1875,
        // one step short of the start.
        camera = start;
        camera.orientation = turnedAboutVertical(start.orientation, 360.0f * static_cast<float>(i) /
                                                                        TIME_REFRESH_FRAMES);
        renderFrame(program);
    }
    // renderFrame can return with GL commands still queued; the clock is read only after they are
    // done.
    glFinish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    camera = start;
    std::fprintf(output, "timerefresh: %d frames, %.3f seconds, %.3f ms a frame\n",
                 TIME_REFRESH_FRAMES, seconds, 1000.0 * seconds / TIME_REFRESH_FRAMES);
    std::fflush(output);
}

int waitForReload(Program& program, int pass, double seconds, int reloadsSeen, std::FILE* output) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A reload that ended before this call, but that no wait has reported, makes the loop end
    // before its first step.
    while (program.reload.finished() <= reloadsSeen &&
           std::chrono::steady_clock::now() < deadline) {
        if (program.reload.update(program) == ReloadOutcome::None) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // lastOutcome still holds the result of an older reload when the wait runs out, so it is read
    // only if the count has grown.
    const ReloadOutcome outcome = program.reload.finished() > reloadsSeen
                                      ? program.reload.lastOutcome()
                                      : ReloadOutcome::None;
    switch (outcome) {
    case ReloadOutcome::Loaded:
        std::fprintf(output, "wait-reload: frame %d: version %d loaded\n", pass,
                     program.levelVersion);
        break;
    case ReloadOutcome::Failed:
        std::fprintf(output, "wait-reload: frame %d: the reload failed, version %d stays\n", pass,
                     program.levelVersion);
        break;
    case ReloadOutcome::None:
        std::fprintf(output, "wait-reload: frame %d: no reload ended in %g seconds\n", pass,
                     seconds);
        break;
    }
    std::fflush(output);
    return program.reload.finished();
}

void HeadlessRunner::passStarting(int pass, Program& program) {
    // Past the script's last frame the window is closed, which runs the normal shutdown, unless
    // the program is already on its way out.
    if (pass > script.lastFrame()) {
        // Passes can still come between the posted message and the end of the main loop; closing
        // keeps the message to one.
        if (!closing && !platform.window().quitPosted()) {
            closing = true;
            platform.headlessWindow.postMessage(WM_CLOSE);
        }
        return;
    }
    platform.advanceClock();
    const auto frame = script.frameScripts.find(pass);
    if (frame == script.frameScripts.end()) {
        return;
    }
    if (frame->second.pose) {
        const ScriptPose& pose = *frame->second.pose;
        placeCameraInMap(program, currentCameraOf(program), Vector3d(pose.x, pose.y, pose.z),
                         static_cast<float>(pose.yaw), static_cast<float>(pose.pitch));
        if (program.walking) {
            startWalkingInLevel(program);
        }
    }
    if (frame->second.view) {
        program.surfaceView = surfaceViewNamed(*frame->second.view).value_or(SurfaceView::Normal);
    }
    if (frame->second.stylesSteady) {
        program.lightStylesSteady = *frame->second.stylesSteady;
    }
    for (const InputEvent& event : frame->second.input) {
        platform.apply(event);
    }
}

void HeadlessRunner::framePresented(int pass, Program& program) {
    const auto frame = script.frameScripts.find(pass);
    if (frame == script.frameScripts.end()) {
        return;
    }
    for (const std::string& path : frame->second.screenshots) {
        if (!platform.saveScreenshot(path)) {
            std::fprintf(stderr, "sandrel-headless: frame %d: cannot write %s\n", pass,
                         path.c_str());
        }
    }
    if (frame->second.dump) {
        std::fprintf(output, "%s\n", stateDump(pass, program).c_str());
        std::fflush(output);
    }
    // This comes after the pictures and the dump, as the turn draws 128 frames more.
    if (frame->second.timeRefresh) {
        timeRefresh(program, output);
    }
    // The wait is last, since a reload swapped in earlier would show up in this frame's dump.
    if (frame->second.waitReload) {
        reloadsSeen = waitForReload(program, pass, *frame->second.waitReload, reloadsSeen, output);
    }
}

int runHeadless(const char* scriptPath) {
    std::ifstream file(scriptPath);
    if (!file) {
        std::fprintf(stderr, "sandrel-headless: cannot read %s\n", scriptPath);
        return 2;
    }
    HeadlessScript script;
    std::string error;
    if (!parseScript(file, script, error)) {
        std::fprintf(stderr, "sandrel-headless: %s: %s\n", scriptPath, error.c_str());
        return 2;
    }
    HeadlessPlatform platform(script);
    // The runner keeps references to the platform and the script, so both are declared first and
    // outlive it.
    HeadlessRunner runner(platform, script);
    CommandLine commandLine;
    commandLine.mapPath = script.mapPath;
    commandLine.textureFolders = script.textureFolders;
    return runProgram(platform, &runner, commandLine);
}
