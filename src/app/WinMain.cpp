// sandrel.exe: the demo on Windows. The two start dialogs are the settings, unless the command
// line answers them; `--map FILE` plays a level file instead of the built-in level, `--textures
// DIR` adds a folder of its images. The show command is not used.
#include "app/CommandLine.h"
#include "app/Lifecycle.h"
#include "platform/MessageBox.h"
#include "platform/win32/Win32Platform.h"

#include <cstdlib>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const auto platform = createWin32Platform(instance);
    // The C runtime's split of the command line, quotes and all.
    CommandLine commandLine;
    std::string problem;
    if (!parseCommandLine({__argv + 1, __argv + __argc}, commandLine, &problem)) {
        platform->messageBoxes().show(problem, "Error", MessageIcon::Error);
        return 2;
    }
    return runProgram(*platform, nullptr, commandLine);
}
