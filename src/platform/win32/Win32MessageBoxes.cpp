/*
 * Shows a message box and waits for its OK button; only MessageIcon::Error adds an icon.
 */
#include "platform/win32/Win32MessageBoxes.h"

#include "platform/win32/WindowsApi.h"

void Win32MessageBoxes::show(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
    MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                icon == MessageIcon::Error ? MB_ICONERROR : MB_OK);
}
