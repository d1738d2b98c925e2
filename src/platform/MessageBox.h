// Modal message boxes with no owner: the one channel through which the engine reports failures
// to the user. Every subsystem that can fail takes a MessageBoxes& and the backend decides how
// to show it (a toolkit box, standard error without a display, a recorder in tests).
#pragma once

#include <string>

enum class MessageIcon {
    None,
    Error,
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns once the user has dismissed the box.
    virtual void show(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
};
