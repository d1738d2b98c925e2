// Message boxes for tests: every box is recorded instead of shown.
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

struct RecordedMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

class RecordingMessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, const std::string& caption, MessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }

    std::vector<RecordedMessage> messages;
};
