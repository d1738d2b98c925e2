// The text console the standard streams of the program go to.
#pragma once

#include <cstdio>
#include <string>

// What opening a console leaves behind: the standard-error handle obtained last, the runtime
// descriptor made from it and the stream opened on that descriptor.
struct ConsoleStreams {
    int handle = -1;
    int descriptor = -1;
    std::FILE* stream = nullptr;
};

class Console {
public:
    virtual ~Console() = default;
    // Gives the process a console titled title with a screen buffer of lineCount lines and
    // points the standard streams at it.
    virtual ConsoleStreams open(const std::string& title, int lineCount) = 0;
    // Detaches the console and closes the stream open returned.
    virtual void close(const ConsoleStreams& streams) = 0;
};
