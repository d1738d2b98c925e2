#include "platform/posix/TerminalConsole.h"

#include <unistd.h>

ConsoleStreams TerminalConsole::open(const std::string& title, int) {
    if (isatty(STDOUT_FILENO) != 0) {
        // xterm's sequences that save the user's window title on the terminal's own stack (a
        // title cannot be read back everywhere) and set ours.
        std::fprintf(stdout, "\033[22;0t\033]0;%s\007", title.c_str());
        std::fflush(stdout);
        titled = true;
    }
    ConsoleStreams streams;
    streams.handle = STDERR_FILENO;
    streams.descriptor = dup(STDERR_FILENO);
    if (streams.descriptor >= 0) {
        streams.stream = fdopen(streams.descriptor, "w");
        if (streams.stream != nullptr) {
            std::setvbuf(streams.stream, nullptr, _IONBF, 0);
        } else {
            ::close(streams.descriptor);
            streams.descriptor = -1;
        }
    }
    return streams;
}

void TerminalConsole::close(const ConsoleStreams& streams) {
    if (streams.stream != nullptr) {
        std::fclose(streams.stream);
    }
    if (titled) {
        // The user's title back from the stack.
        std::fputs("\033[23;0t", stdout);
        std::fflush(stdout);
        titled = false;
    }
}
