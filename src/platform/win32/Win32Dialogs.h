// Modal dialogs on Win32: DialogBoxParamA with the template of the same name from the program's
// resources, owned by the program's window, and a dialog procedure that hands the messages the
// engine's dialog procedures know (WM_INITDIALOG, WM_COMMAND) to them, with a view that reaches
// the controls through their ids.
#pragma once

#include "platform/win32/WindowsApi.h"

class Win32Window;

class Win32Dialogs : public ModalDialogs {
public:
    Win32Dialogs(HINSTANCE instance, Win32Window& owner) : instance(instance), owner(owner) {}

    int run(const DialogTemplate& dialog, DialogProcedure& procedure) override;

    // The innermost dialog open now, or null.
    HWND activeDialog() const { return active; }

private:
    HINSTANCE instance;
    Win32Window& owner;
    HWND active = nullptr;
};
