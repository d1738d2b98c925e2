// The platform of the Windows program: a Win32 window with a WGL context, the system's dialogs,
// open-file dialog and message boxes, a console of its own, the tick counter and DirectSound.
#pragma once

#include "platform/Platform.h"
#include "platform/win32/WindowsApi.h"

#include <memory>

// instance: the program's module, which holds its icon and dialog templates.
std::unique_ptr<Platform> createWin32Platform(HINSTANCE instance);
