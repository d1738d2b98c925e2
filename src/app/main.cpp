// sandrel: the demo on the desktop. The two start dialogs are the settings; `--map FILE` plays a
// level file instead of the built-in level.
#include "app/CommandLine.h"
#include "app/Lifecycle.h"
#include "platform/sdl/DesktopPlatform.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::optional<std::string> mapPath;
    if (!parseCommandLine({argv + 1, argv + argc}, mapPath)) {
        std::fprintf(stderr, "%s\n", COMMAND_LINE_USAGE);
        return 2;
    }
    const auto platform = createDesktopPlatform();
    return runProgram(*platform, nullptr, mapPath);
}
