// The headless runner's console: the standard streams stay where the runner's caller put them;
// opening and closing are only counted.
#pragma once

#include "platform/Console.h"

#include <unistd.h>

class HeadlessConsole : public Console {
public:
    ConsoleStreams open(const std::string& title, int lineCount) override {
        ++opened;
        lastTitle = title;
        lastLineCount = lineCount;
        return {STDERR_FILENO, -1, nullptr};
    }
    void close(const ConsoleStreams&) override { ++closed; }

    int opened = 0;
    int closed = 0;
    std::string lastTitle;
    int lastLineCount = 0;
};
