// The headless window: an off-screen OSMesa context of a chosen size and a message queue that a
// script fills. It behaves as the desktop window does where the program can tell: messages wait
// in the queue until dispatched, the quit message comes once the queue is empty, a destroyed
// window gets nothing more, and moving the cursor of a visible window is reported as WM_MOUSEMOVE.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/osmesa/OsMesaContext.h"

// Steps of creating the window and its context that a script can make fail.
struct HeadlessFailures {
    // No display at all, as on a machine without a window system.
    bool display = false;
    bool windowClass = false;
    bool window = false;
    bool pixelFormat = false;
    bool setPixelFormat = false;
    bool context = false;
    bool makeCurrent = false;
};

enum class MouseButton {
    Left,
    Right,
};

class HeadlessWindow : public Window {
public:
    HeadlessWindow(int width, int height, const HeadlessFailures& failures = {});

    void desktopRect(int& right, int& bottom) override;
    bool hasDisplay() override { return !failures.display; }
    bool registerClass(const WindowClass& windowClass) override;
    bool create(const std::string& title, int x, int y, int width, int height) override;
    void show(bool visible) override;
    void update() override;
    void setFocus() override {}
    void destroy() override;
    void changeDisplayMode(int width, int height) override;
    void restoreDisplayMode() override;
    int choosePixelFormat(const PixelFormat& format) override;
    bool setPixelFormat(int index) override;
    bool createContext() override;
    bool makeCurrent() override;
    void deleteContext() override;
    void swapBuffers() override;
    GlFunctionLookup glFunctionLookup() const override;
    bool peekMessage() override;
    bool getMessage(WindowMessage& message) override;
    LResult dispatchMessage(const WindowMessage& message) override;
    LResult sendMessage(unsigned message, WParam wParam, LParam lParam) override;
    void postQuitMessage(int exitCode) override;
    bool quitPosted() const override { return queue.quitPosted(); }
    LResult defaultProcedure(unsigned message, WParam wParam, LParam lParam) override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool visible) override { cursorShown = visible; }

    // Input, queued as the messages a desktop window would receive for it.
    void postMessage(unsigned message, WParam wParam = 0, LParam lParam = 0);
    void keyDown(int key);
    void keyUp(int key);
    void moveMouse(int x, int y);
    void pressButton(MouseButton button, bool down);

    // What the program did with the window, for the runner and for tests.
    const std::string& title() const { return windowTitle; }
    const WindowIcon* icon() const { return classIcon; }
    bool exists() const { return created && !destroyed; }
    bool isVisible() const { return visible; }
    bool isFullScreen() const { return fullScreen; }
    bool cursorVisible() const { return cursorShown; }
    int cursorX() const { return cursor[0]; }
    int cursorY() const { return cursor[1]; }
    int quitCode() const { return queue.exitCode(); }
    int presentedFrames() const { return swaps; }
    std::size_t queuedMessages() const { return queue.size(); }
    const OsMesaContext& context() const { return gl; }

private:
    // MK_ bits for a mouse message: the buttons and the modifier keys down.
    WParam mouseKeyState() const;

    int bufferWidth;
    int bufferHeight;
    // Of the pixel format last chosen.
    int depthBits = 16;
    HeadlessFailures failures;
    WindowProcedure* procedure = nullptr;
    const WindowIcon* classIcon = nullptr;
    std::string windowTitle;
    bool created = false;
    bool destroyed = false;
    bool visible = false;
    bool painted = false;
    bool fullScreen = false;
    bool cursorShown = true;
    int cursor[2] = {0, 0};
    bool leftDown = false;
    bool rightDown = false;
    bool shiftDown = false;
    bool controlDown = false;
    MessageQueue queue;
    int swaps = 0;
    OsMesaContext gl;
};
