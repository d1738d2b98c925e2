// sandrel.exe: the demo on Windows. The command line and the show command are not used: the two
// start dialogs are the only settings.
#include "app/Lifecycle.h"
#include "platform/win32/Win32Platform.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const auto platform = createWin32Platform(instance);
    return runProgram(*platform);
}
