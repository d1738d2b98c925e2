/*
 * Gathers the desktop services into one object and hands it out as a Platform. The getters return
 * references to its own members, so these are valid only while the platform lives. The two path
 * queries keep no state and ask the system afresh each time.
 */
#include "platform/sdl/DesktopPlatform.h"

#include "platform/Clock.h"
#include "platform/audio/OpenAlAudio.h"
#include "platform/gtk/GtkDialogs.h"
#include "platform/gtk/GtkFileDialogs.h"
#include "platform/gtk/GtkMessageBoxes.h"
#include "platform/posix/TerminalConsole.h"
#include "platform/posix/WorkingDirectory.h"
#include "platform/sdl/SdlWindow.h"

namespace {

// SDL's tick counts from the first time it is read, which is the start of the program.
class SdlClock : public Clock {
public:
    SdlClock() { SDL_GetTicks(); }
    std::uint32_t tickCount() override { return SDL_GetTicks(); }
};

class DesktopPlatform : public Platform {
public:
    DesktopPlatform() : dialogRunner(sdlWindow) {}

    Window& window() override { return sdlWindow; }
    Clock& clock() override { return sdlClock; }
    MessageBoxes& messageBoxes() override { return messages; }
    ModalDialogs& dialogs() override { return dialogRunner; }
    FileDialogs& fileDialogs() override { return files; }
    Console& console() override { return terminal; }
    Audio& audio() override { return output; }
    std::string currentDirectory() override { return workingDirectory(); }
    std::string programFolder() override { return executableFolder(); }

private:
    // The order matters: dialogRunner is built with a reference to sdlWindow, so the window must
    // be declared first. Destruction runs backwards, so the dialogs go before the window they
    // refer to.
    SdlClock sdlClock;
    SdlWindow sdlWindow;
    GtkMessageBoxes messages;
    GtkDialogs dialogRunner;
    GtkFileDialogs files;
    TerminalConsole terminal;
    OpenAlAudio output{AudioOutput::Devices};
};

} // namespace

std::unique_ptr<Platform> createDesktopPlatform() {
    return std::make_unique<DesktopPlatform>();
}
