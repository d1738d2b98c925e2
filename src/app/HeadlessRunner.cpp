#include "app/HeadlessRunner.h"

#include "app/MapLevel.h"
#include "app/Program.h"
#include "app/StateDump.h"
#include "platform/headless/HeadlessPlatform.h"

#include <fstream>
#include <string>

void HeadlessRunner::passStarting(int pass, Program& program) {
    // Past the script's last frame the window is closed, which runs the normal shutdown, unless
    // the program is already on its way out.
    if (pass > script.lastFrame()) {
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
    HeadlessRunner runner(platform, script);
    CommandLine commandLine;
    commandLine.mapPath = script.mapPath;
    commandLine.texturesPath = script.texturesPath;
    return runProgram(platform, &runner, commandLine);
}
