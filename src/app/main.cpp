// sandrel: the demo on the desktop. No command-line options: the two start dialogs are the only
// settings.
#include "app/Lifecycle.h"
#include "platform/sdl/DesktopPlatform.h"

int main() {
    const auto platform = createDesktopPlatform();
    return runProgram(*platform);
}
