#include "platform/win32/Win32Console.h"

#include "platform/win32/WindowsApi.h"

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>

namespace {

// Points one standard stream at the console: a runtime descriptor in text mode on the console's
// standard handle, which the standard stream's own descriptor is made a copy of, unbuffered. A
// program without a console starts with no descriptor behind the standard streams; they are given
// one first. The descriptor stays open with the handle it owns.
void attach(DWORD which, std::FILE* standard, const char* mode, ConsoleStreams& streams) {
    const HANDLE handle = GetStdHandle(which);
    streams.handle = static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
    streams.descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_TEXT);
    if (streams.descriptor < 0) {
        return;
    }
    if (_fileno(standard) < 0 && std::freopen("NUL", mode, standard) == nullptr) {
        return;
    }
    _dup2(streams.descriptor, _fileno(standard));
    std::setvbuf(standard, nullptr, _IONBF, 0);
}

} // namespace

// Every result is ignored: without a console the streams go nowhere, as before.
ConsoleStreams Win32Console::open(const std::string& title, int lineCount) {
    AllocConsole();
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO buffer;
    if (GetConsoleScreenBufferInfo(output, &buffer) != 0) {
        COORD size = buffer.dwSize;
        size.Y = static_cast<SHORT>(lineCount);
        SetConsoleScreenBufferSize(output, size);
    }
    SetConsoleTitleA(title.c_str());
    ConsoleStreams streams;
    attach(STD_OUTPUT_HANDLE, stdout, "w", streams);
    attach(STD_INPUT_HANDLE, stdin, "r", streams);
    attach(STD_ERROR_HANDLE, stderr, "w", streams);
    // The stream kept is the last one's, standard error's, which close closes.
    streams.stream = streams.descriptor >= 0 ? _fdopen(streams.descriptor, "w") : nullptr;
    return streams;
}

void Win32Console::close(const ConsoleStreams& streams) {
    FreeConsole();
    if (streams.stream != nullptr) {
        std::fclose(streams.stream);
    }
}
