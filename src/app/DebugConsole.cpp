/*
 * Uses handle as the mark of an open console: open and close both test it first, so the
 * destructor's close does nothing after an explicit one.
 */
#include "app/DebugConsole.h"

DebugConsole::~DebugConsole() {
    close();
}

void DebugConsole::open() {
    if (handle != INVALID_HANDLE) {
        return;
    }
    const ConsoleStreams streams = console.open(DEBUG_CONSOLE_TITLE, lineCount);
    stream = streams.stream;
    descriptor = streams.descriptor;
    handle = streams.handle;
}

void DebugConsole::close() {
    if (handle == INVALID_HANDLE) {
        return;
    }
    console.close({handle, descriptor, stream});
    stream = nullptr;
    descriptor = -1;
    handle = INVALID_HANDLE;
}
