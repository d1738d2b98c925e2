#include "platform/posix/TerminalConsole.h"

#include <unistd.h>

ConsoleStreams TerminalConsole::open(const std::string& title, int) {
    if (isatty(STDOUT_FILENO) != 0) {
        // The xterm sequence that sets the window title.
        std::fprintf(stdout, "\033]0;%s\007", title.c_str());
        std::fflush(stdout);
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
}
