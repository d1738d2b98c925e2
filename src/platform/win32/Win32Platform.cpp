/*
 * Gathers the Win32 backend behind the engine's Platform interface. createWin32Platform builds one
 * object that owns every service as a member, and the accessors hand out references to those
 * members, so no reference may be used after the platform is gone. The services share one window:
 * the dialogs are built on it, and the audio output takes its handle when asked for.
 */
#include "platform/win32/Win32Platform.h"

#include "platform/Clock.h"
#include "platform/audio/DirectSoundAudio.h"
#include "platform/win32/Win32Console.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32FileDialogs.h"
#include "platform/win32/Win32MessageBoxes.h"
#include "platform/win32/Win32Window.h"

namespace {

// GetTickCount counts from the machine's start; the difference from the tick at the program's
// start stays small, and unsigned subtraction carries it across the counter's wrap after 49 days.
class TickClock : public Clock {
public:
    std::uint32_t tickCount() override { return GetTickCount() - start; }

private:
    DWORD start = GetTickCount();
};

class Win32Platform : public Platform {
public:
    explicit Win32Platform(HINSTANCE instance)
        : mainWindow(instance), dialogRunner(instance, mainWindow), files(dialogRunner) {}

    Window& window() override { return mainWindow; }
    Clock& clock() override { return tickClock; }
    MessageBoxes& messageBoxes() override { return messages; }
    ModalDialogs& dialogs() override { return dialogRunner; }
    FileDialogs& fileDialogs() override { return files; }
    Console& console() override { return debugConsole; }
    // DirectSound opens its device for the program's window, once there is one.
    Audio& audio() override {
        if (mainWindow.handle() != nullptr) {
            output.setWindow(mainWindow.handle());
        }
        return output;
    }
    std::string currentDirectory() override {
        char directory[MAX_PATH];
        // On success the result is the length without the terminating null; if the buffer is too
        // small it is the size needed, so MAX_PATH or more means the buffer holds no path.
        const DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
        return length > 0 && length < MAX_PATH ? std::string(directory, length) : std::string();
    }
    std::string programFolder() override {
        char executable[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, executable, MAX_PATH);
        // A path cut to fit returns the full buffer size, so it counts as a failure.
        if (length == 0 || length >= MAX_PATH) {
            return {};
        }
        const std::string path(executable, length);
        const std::size_t separator = path.find_last_of("\\/");
        return separator == std::string::npos ? std::string() : path.substr(0, separator);
    }

private:
    TickClock tickClock;
    // Members are built in this order whatever the initialiser list says: the window must stay
    // before dialogRunner, and dialogRunner before files, since each is passed to the next.
    Win32Window mainWindow;
    Win32Dialogs dialogRunner;
    Win32FileDialogs files;
    Win32MessageBoxes messages;
    Win32Console debugConsole;
    DirectSoundAudio output;
};

} // namespace

std::unique_ptr<Platform> createWin32Platform(HINSTANCE instance) {
    return std::make_unique<Win32Platform>(instance);
}
