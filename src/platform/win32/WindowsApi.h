// The one way into windows.h for the Windows backend and the Windows entry point.
//
// The engine's Window.h, VirtualKeys.h and Dialog.h name their message, key and button codes as
// Windows does (WM_CREATE, VK_ESCAPE, MK_LBUTTON, …), and windows.h defines those names as
// macros. So the engine's headers come first, while the names are still the engine's constants;
// windows.h comes after them, and from there on its macros stand for the same numbers. Before it
// is included every shared name is copied under a name of its own, and once it is, each copy is
// checked against Windows' value: a code the engine got wrong does not compile.
#pragma once

#include "platform/Dialog.h"
#include "platform/VirtualKeys.h"
#include "platform/Window.h"

// The names both define.
#define SANDREL_SHARED_NAMES(X)                                                                    \
    X(WM_CREATE)                                                                                   \
    X(WM_DESTROY)                                                                                  \
    X(WM_SIZE)                                                                                     \
    X(WM_PAINT)                                                                                    \
    X(WM_CLOSE)                                                                                    \
    X(WM_QUIT)                                                                                     \
    X(WM_KEYDOWN)                                                                                  \
    X(WM_KEYUP)                                                                                    \
    X(WM_SYSCOMMAND)                                                                               \
    X(WM_MOUSEMOVE)                                                                                \
    X(WM_LBUTTONDOWN)                                                                              \
    X(WM_LBUTTONUP)                                                                                \
    X(WM_RBUTTONDOWN)                                                                              \
    X(WM_RBUTTONUP)                                                                                \
    X(SC_SCREENSAVE)                                                                               \
    X(SC_MONITORPOWER)                                                                             \
    X(MK_LBUTTON)                                                                                  \
    X(MK_RBUTTON)                                                                                  \
    X(MK_SHIFT)                                                                                    \
    X(MK_CONTROL)                                                                                  \
    X(MK_MBUTTON)                                                                                  \
    X(VK_BACK)                                                                                     \
    X(VK_TAB)                                                                                      \
    X(VK_CLEAR)                                                                                    \
    X(VK_RETURN)                                                                                   \
    X(VK_SHIFT)                                                                                    \
    X(VK_CONTROL)                                                                                  \
    X(VK_MENU)                                                                                     \
    X(VK_ESCAPE)                                                                                   \
    X(VK_SPACE)                                                                                    \
    X(VK_PRIOR)                                                                                    \
    X(VK_NEXT)                                                                                     \
    X(VK_END)                                                                                      \
    X(VK_HOME)                                                                                     \
    X(VK_LEFT)                                                                                     \
    X(VK_UP)                                                                                       \
    X(VK_RIGHT)                                                                                    \
    X(VK_DOWN)                                                                                     \
    X(VK_INSERT)                                                                                   \
    X(VK_DELETE)                                                                                   \
    X(VK_NUMPAD0)                                                                                  \
    X(VK_NUMPAD1)                                                                                  \
    X(VK_NUMPAD2)                                                                                  \
    X(VK_NUMPAD3)                                                                                  \
    X(VK_NUMPAD4)                                                                                  \
    X(VK_NUMPAD5)                                                                                  \
    X(VK_NUMPAD6)                                                                                  \
    X(VK_NUMPAD7)                                                                                  \
    X(VK_NUMPAD8)                                                                                  \
    X(VK_NUMPAD9)                                                                                  \
    X(VK_MULTIPLY)                                                                                 \
    X(VK_ADD)                                                                                      \
    X(VK_SUBTRACT)                                                                                 \
    X(VK_DECIMAL)                                                                                  \
    X(VK_DIVIDE)                                                                                   \
    X(VK_F1)                                                                                       \
    X(VK_F2)                                                                                       \
    X(VK_F3)                                                                                       \
    X(VK_F4)                                                                                       \
    X(VK_F5)                                                                                       \
    X(VK_F6)                                                                                       \
    X(VK_F7)                                                                                       \
    X(VK_F8)                                                                                       \
    X(VK_F9)                                                                                       \
    X(VK_F10)                                                                                      \
    X(VK_F11)                                                                                      \
    X(VK_F12)

// Pasted to the name, the argument is not replaced by a macro; on its own, it is.
#define SANDREL_KEEP_ENGINE_VALUE(name) inline constexpr auto name##_ENGINE_VALUE = name;
// The check works only if the list hands each name to this macro directly. For WM_CREATE the
// pasted side becomes WM_CREATE_ENGINE_VALUE, the engine's copy, while the bare name on the right
// expands to Windows' 0x0001. A macro in between that passed the name on would expand it first,
// and the paste would then try to build 0x0001_ENGINE_VALUE, which names nothing. The # operator
// also takes the name unexpanded, so the error message shows WM_CREATE and not its number. The
// semicolon belongs to the macro, because the list puts nothing between its entries.
#define SANDREL_CHECK_ENGINE_VALUE(name)                                                           \
    static_assert(sandrel_windows_check::name##_ENGINE_VALUE == name,                              \
                  #name " is not Windows' value");

namespace sandrel_windows_check {
SANDREL_SHARED_NAMES(SANDREL_KEEP_ENGINE_VALUE)
} // namespace sandrel_windows_check

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <commdlg.h>

// The same list is expanded a second time, now that the macros exist, so a name added to the list
// gets both its copy and its check. WM_PAINT, for example, becomes a static_assert that
// WM_PAINT_ENGINE_VALUE equals 0x000F. Only names that windows.h defines as macros belong in the
// list: for another one the right side would still find the engine's constant, and the check would
// prove nothing. The checks leave nothing in the program. They must come before the #undef lines
// at the end, which take the list and both helper macros away again.
SANDREL_SHARED_NAMES(SANDREL_CHECK_ENGINE_VALUE)

// Dialog.h's names of its own for the dialog messages, results and list notifications.
static_assert(DIALOG_INIT == WM_INITDIALOG);
// These names are spelled differently from Windows' own, so no macro replaces them and they can be
// compared directly, without a copy taken before the include. WM_COMMAND carries the control's
// identifier in the low word of wParam and the notification code in the high word.
static_assert(DIALOG_COMMAND == WM_COMMAND);
// IDOK is 1, a control identifier, so it arrives in the low word of a WM_COMMAND's wParam. Windows
// also sends it for Enter in a dialog that has no default button.
static_assert(DIALOG_OK == IDOK);
// IDCANCEL is 2. Windows sends it for Escape and for the dialog's close box too, so it can arrive
// from a dialog that has no such button.
static_assert(DIALOG_CANCEL == IDCANCEL);
// A notification code, found in the high word of wParam. Its value is 1, the same as IDOK, so the
// two words must not be mixed up. A list box sends it only if it has the LBS_NOTIFY style, and
// only for the user's changes, not for a selection set with LB_SETCURSEL.
static_assert(LIST_SELECTION_CHANGED == LBN_SELCHANGE);
// Its value is 2, the same as IDCANCEL, and again only the word it arrives in tells them apart. It
// needs LBS_NOTIFY as well.
static_assert(LIST_DOUBLE_CLICKED == LBN_DBLCLK);

// The message parameters hold Windows' own.
static_assert(sizeof(WParam) == sizeof(WPARAM) && sizeof(LParam) == sizeof(LPARAM) &&
              sizeof(LResult) == sizeof(LRESULT));

#undef SANDREL_CHECK_ENGINE_VALUE
#undef SANDREL_KEEP_ENGINE_VALUE
#undef SANDREL_SHARED_NAMES
