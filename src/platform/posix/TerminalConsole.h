// The console on a Unix system: the standard streams already lead to the terminal (or wherever
// the caller sent them). Opening titles the terminal when standard output is one, and opens an
// unbuffered stream of its own on standard error; closing releases the stream and gives the
// terminal back the title it had.
#pragma once

#include "platform/Console.h"

class TerminalConsole : public Console {
public:
    ConsoleStreams open(const std::string& title, int lineCount) override;
    void close(const ConsoleStreams& streams) override;

private:
    bool titled = false;
};
