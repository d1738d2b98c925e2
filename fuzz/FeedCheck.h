// What the feeds share: the check that aborts on a broken promise, and message boxes that are
// never shown.
#pragma once

#include "platform/MessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Aborts with what the loader got wrong; libFuzzer keeps the input as a crash.
inline void feedCheck(bool kept, const char* promise) {
    if (!kept) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

// Keeps the boxes of one read only so that two ways of reading the same input can be compared;
// nothing is shown, and clear() drops them before the next read.
class KeptMessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, const std::string& caption, MessageIcon icon) override {
        feedCheck(caption == "Error" && icon == MessageIcon::Error,
                  "every message is an error box with the caption \"Error\"");
        texts.push_back(text);
    }

    void clear() { texts.clear(); }

    std::vector<std::string> texts;
};
