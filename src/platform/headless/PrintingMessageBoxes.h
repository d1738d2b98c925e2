// Message boxes of the headless runner: printed to standard output as one line each,
// "message-box: <caption>: <text>", with line breaks in the text written as \r and \n, and
// recorded. Nobody has to dismiss them.
#pragma once

#include "platform/MessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

class PrintingMessageBoxes : public MessageBoxes {
public:
    explicit PrintingMessageBoxes(std::FILE* output = stdout) : output(output) {}

    void show(const std::string& text, const std::string& caption, MessageIcon icon) override;

    struct Shown {
        std::string text;
        std::string caption;
        MessageIcon icon;
    };
    std::vector<Shown> shown;

private:
    std::FILE* output;
};
