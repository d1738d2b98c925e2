// Message boxes on GTK 3: modal, no owner, kept above the full-screen window, with the error icon
// where asked. With no display at all the box is printed to standard error as "caption: text".
#pragma once

#include "platform/MessageBox.h"

class GtkMessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, const std::string& caption, MessageIcon icon) override;
};
