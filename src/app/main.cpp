// sandrel: the demo on the desktop. The two start dialogs are the settings, unless the command
// line answers them; `--map FILE` plays a level file instead of the built-in level, `--textures
// DIR` adds a folder of its images.
#include "app/CommandLine.h"
#include "app/Lifecycle.h"
#include "platform/sdl/DesktopPlatform.h"

#include <cstdio>

int main(int argc, char** argv) {
    CommandLine commandLine;
    std::string problem;
    if (!parseCommandLine({argv + 1, argv + argc}, commandLine, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    const auto platform = createDesktopPlatform();
    return runProgram(*platform, nullptr, commandLine);
}
