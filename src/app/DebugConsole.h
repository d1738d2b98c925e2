// The debug console: the text console the standard streams go to, opened before the start dialog
// and closed by the shutdown. Nothing is written to it; it gives the streams somewhere to go.
#pragma once

#include "platform/Console.h"

#include <cstdio>

inline constexpr short DEBUG_CONSOLE_LINES = 500;
inline constexpr const char* DEBUG_CONSOLE_TITLE = "Debug Window";

class DebugConsole {
public:
    explicit DebugConsole(Console& console) : console(console) {}
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    // Opens the console once; a second open while it is open does nothing.
    void open();
    // Closes it; nothing happens when it is not open.
    void close();
    bool isOpen() const { return handle != INVALID_HANDLE; }

    static constexpr int INVALID_HANDLE = -1;

    // Height of the screen buffer in lines.
    short lineCount = DEBUG_CONSOLE_LINES;
    // The last stream open made (the one for standard error), its handle and descriptor.
    std::FILE* stream = nullptr;
    int handle = INVALID_HANDLE;
    int descriptor = -1;

private:
    Console& console;
};
