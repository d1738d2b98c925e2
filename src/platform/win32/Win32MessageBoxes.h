// Message boxes on Win32: MessageBoxA with no owner.
#pragma once

#include "platform/MessageBox.h"

class Win32MessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, const std::string& caption, MessageIcon icon) override;
};
