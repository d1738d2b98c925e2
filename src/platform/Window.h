// The program's window, its OpenGL context and its messages, in the shape the program was written
// for: a window procedure of the program receives numbered messages with two parameters. A
// backend turns its toolkit's events into these messages and queues them; the main loop takes
// them from the queue and dispatches them one by one, while sendMessage delivers one at once.
#pragma once

#include "platform/GlFunctions.h"

#include <cstdint>
#include <string>

// The two parameters of a message and a window procedure's result are as wide as a pointer, as
// on 64-bit Windows, where the messages the program passes on to the system can carry one.
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Window messages (the values Win32 uses).
inline constexpr unsigned WM_CREATE = 0x0001;
inline constexpr unsigned WM_DESTROY = 0x0002;
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_PAINT = 0x000F;
inline constexpr unsigned WM_CLOSE = 0x0010;
inline constexpr unsigned WM_QUIT = 0x0012;
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_SYSCOMMAND = 0x0112;
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;

// WM_SYSCOMMAND commands a backend sends before it lets the system act.
inline constexpr WParam SC_SCREENSAVE = 0xF140;
inline constexpr WParam SC_MONITORPOWER = 0xF170;

// wParam of mouse messages: the buttons and modifier keys down once the event has happened.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;
inline constexpr WParam MK_SHIFT = 0x0004;
inline constexpr WParam MK_CONTROL = 0x0008;
inline constexpr WParam MK_MBUTTON = 0x0010;

// lParam of WM_SIZE (width, height) and of mouse messages (x, y): low word, high word.
inline constexpr LParam makeLParam(int low, int high) {
    return static_cast<LParam>(((static_cast<std::uintptr_t>(high) & 0xFFFFu) << 16) |
                               (static_cast<std::uintptr_t>(low) & 0xFFFFu));
}
inline constexpr int lowWord(LParam value) {
    return static_cast<int>(static_cast<std::uintptr_t>(value) & 0xFFFFu);
}
inline constexpr int highWord(LParam value) {
    return static_cast<int>((static_cast<std::uintptr_t>(value) >> 16) & 0xFFFFu);
}

struct WindowMessage {
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    // The backend's own window the message is addressed to: a toolkit may have windows of its
    // own on the program's thread. Null for the program's window.
    void* target = nullptr;
};

class WindowProcedure {
public:
    virtual ~WindowProcedure() = default;
    virtual LResult handleMessage(unsigned message, WParam wParam, LParam lParam) = 0;
};

// A picture for the window's icon: RGBA rows from the top, held by its owner.
struct WindowIcon {
    int width = 0;
    int height = 0;
    const std::uint8_t* rgba = nullptr;
};

struct WindowClass {
    std::string name;
    WindowProcedure* procedure = nullptr;
    // The icon of the class's windows, or none.
    const WindowIcon* icon = nullptr;
};

// What the program asks of its rendering context; a backend gives at least this much.
struct PixelFormat {
    bool doubleBuffered = true;
    int colourBits = 16;
    int depthBits = 16;
};

class Window {
public:
    virtual ~Window() = default;

    // Right and bottom edge of the desktop, in pixels.
    virtual void desktopRect(int& right, int& bottom) = 0;
    // False when there is no display to show a window on: no window system can be reached.
    virtual bool hasDisplay() = 0;
    // Makes the window class known; false when the window system cannot be used at all.
    virtual bool registerClass(const WindowClass& windowClass) = 0;
    // Creates the one window of the class, borderless at the given place and size, and sends
    // it WM_CREATE and then WM_SIZE with its client size before returning. False when there is
    // no window; the messages are then not sent.
    virtual bool create(const std::string& title, int x, int y, int width, int height) = 0;
    virtual void show(bool visible) = 0;
    // Sends WM_PAINT at once when the window is visible and has not been painted since it was
    // shown.
    virtual void update() = 0;
    virtual void setFocus() = 0;
    // Destroys the window: WM_DESTROY is sent, and every message still queued for the window is
    // dropped, as is every later one.
    virtual void destroy() = 0;

    // The full-screen switch at the given size, and its undoing.
    virtual void changeDisplayMode(int width, int height) = 0;
    virtual void restoreDisplayMode() = 0;

    // The rendering context, in the steps WM_CREATE takes: a pixel-format index (0 when none
    // suits), then setting it, creating the context and making it current.
    virtual int choosePixelFormat(const PixelFormat& format) = 0;
    virtual bool setPixelFormat(int index) = 0;
    virtual bool createContext() = 0;
    virtual bool makeCurrent() = 0;
    // Releases and deletes the context.
    virtual void deleteContext() = 0;
    virtual void swapBuffers() = 0;
    // How the entry points of the context's driver are looked up, once the context is current.
    virtual GlFunctionLookup glFunctionLookup() const = 0;

    // True when a message (WM_QUIT included) waits; gathers the toolkit's pending events first.
    virtual bool peekMessage() = 0;
    // Takes the next message; false for WM_QUIT, which comes only once the queue is empty.
    virtual bool getMessage(WindowMessage& message) = 0;
    virtual LResult dispatchMessage(const WindowMessage& message) = 0;
    virtual LResult sendMessage(unsigned message, WParam wParam, LParam lParam) = 0;
    virtual void postQuitMessage(int exitCode) = 0;
    virtual bool quitPosted() const = 0;
    // What the system does with a message the window procedure leaves alone.
    virtual LResult defaultProcedure(unsigned message, WParam wParam, LParam lParam) = 0;

    // Moves the cursor (screen coordinates); a change of position is reported as WM_MOUSEMOVE.
    virtual void setCursorPos(int x, int y) = 0;
    virtual void showCursor(bool visible) = 0;
};
