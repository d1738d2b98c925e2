/*
 * Records each message box with its text unchanged and, when there is an output, prints an escaped
 * copy on one line.
 */
#include "platform/headless/PrintingMessageBoxes.h"

namespace {

std::string oneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r') {
            line += "\\r";
        } else if (c == '\n') {
            line += "\\n";
        } else {
            line += c;
        }
    }
    return line;
}

} // namespace

void PrintingMessageBoxes::show(const std::string& text, const std::string& caption,
                                MessageIcon icon) {
    shown.push_back({text, caption, icon});
    if (output != nullptr) {
        std::fprintf(output, "message-box: %s: %s\n", oneLine(caption).c_str(),
                     oneLine(text).c_str());
        // Flushed at once, so the line is out even if the program then ends abruptly.
        std::fflush(output);
    }
}
