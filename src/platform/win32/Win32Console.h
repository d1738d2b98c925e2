// The console on Win32: a console window of the process's own (AllocConsole) with a screen
// buffer of the lines asked for, and the standard streams on it.
#pragma once

#include "platform/Console.h"

class Win32Console : public Console {
public:
    ConsoleStreams open(const std::string& title, int lineCount) override;
    void close(const ConsoleStreams& streams) override;
};
