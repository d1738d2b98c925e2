// The window messages of a backend whose toolkit has no message queue of the Win32 kind (SDL, the
// headless window): what input and the toolkit's events post, what the main loop takes, and the
// quit message, which comes once the queue is empty.
#pragma once

#include "platform/Window.h"

#include <cstddef>
#include <deque>

class MessageQueue {
public:
    void post(unsigned message, WParam wParam, LParam lParam) {
        messages.push_back({message, wParam, lParam});
    }
    void clear() { messages.clear(); }
    void postQuit(int exitCode) {
        quit = true;
        quitExitCode = exitCode;
    }

    // Whether a message, the quit message included, waits.
    bool pending() const { return !messages.empty() || quit; }
    // The oldest message, true; once none is left, WM_QUIT with the exit code, false, after
    // postQuit, and otherwise an empty message, true.
    bool take(WindowMessage& message) {
        if (!messages.empty()) {
            message = messages.front();
            messages.pop_front();
            return true;
        }
        message = WindowMessage{};
        if (!quit) {
            return true;
        }
        message.message = WM_QUIT;
        message.wParam = static_cast<WParam>(quitExitCode);
        return false;
    }

    bool quitPosted() const { return quit; }
    int exitCode() const { return quitExitCode; }
    std::size_t size() const { return messages.size(); }

private:
    std::deque<WindowMessage> messages;
    bool quit = false;
    int quitExitCode = 0;
};
