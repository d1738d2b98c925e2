/*
 * Stands in for a desktop window by keeping its state in plain flags and calling the program's
 * window procedure directly. Messages reach that procedure through sendMessage, either at once
 * from create, update and destroy, or later when the main loop takes them from the queue and
 * dispatches them. Both posting and sending depend on exists(), so nothing arrives before create
 * or after destroy. registerClass has to precede create, which refuses to run without a procedure,
 * and choosePixelFormat supplies the depth that createContext uses.
 */
#include "platform/headless/HeadlessWindow.h"

#include "platform/VirtualKeys.h"

#include <GL/gl.h>

HeadlessWindow::HeadlessWindow(int width, int height, const HeadlessFailures& failures)
    : bufferWidth(width), bufferHeight(height), failures(failures) {}

void HeadlessWindow::desktopRect(int& right, int& bottom) {
    right = bufferWidth;
    bottom = bufferHeight;
}

bool HeadlessWindow::registerClass(const WindowClass& windowClass) {
    if (failures.windowClass) {
        return false;
    }
    procedure = windowClass.procedure;
    classIcon = windowClass.icon;
    return true;
}

bool HeadlessWindow::create(const std::string& title, int, int, int width, int height) {
    // A window can be created once per object: created is never reset, so a second call fails even
    // after destroy.
    if (failures.window || procedure == nullptr || created) {
        return false;
    }
    windowTitle = title;
    // Set before the two messages, because sendMessage drops everything while exists() is false.
    created = true;
    sendMessage(WM_CREATE, 0, 0);
    // Reports the requested size; the off-screen buffer keeps the size given to the constructor.
    sendMessage(WM_SIZE, 0, makeLParam(width, height));
    return true;
}

void HeadlessWindow::show(bool shown) {
    // Only the change from hidden to visible asks for a new paint; showing a visible window again
    // does not.
    if (shown && !visible) {
        painted = false;
    }
    visible = shown;
}

void HeadlessWindow::update() {
    if (visible && !painted && exists()) {
        // Marked before sending, so a paint handler that calls update() does not paint again
        // recursively.
        painted = true;
        sendMessage(WM_PAINT, 0, 0);
    }
}

void HeadlessWindow::destroy() {
    if (!exists()) {
        return;
    }
    // Sent while the window still exists; with destroyed set first, sendMessage would swallow it.
    sendMessage(WM_DESTROY, 0, 0);
    destroyed = true;
    visible = false;
    queue.clear();
}

void HeadlessWindow::changeDisplayMode(int, int) {
    fullScreen = true;
}

void HeadlessWindow::restoreDisplayMode() {
    fullScreen = false;
}

int HeadlessWindow::choosePixelFormat(const PixelFormat& format) {
    // Kept for createContext. A return of 0 means no format, which setPixelFormat refuses.
    depthBits = format.depthBits;
    return failures.pixelFormat ? 0 : 1;
}

bool HeadlessWindow::setPixelFormat(int index) {
    return index != 0 && !failures.setPixelFormat;
}

bool HeadlessWindow::createContext() {
    return !failures.context && gl.create(bufferWidth, bufferHeight, depthBits);
}

bool HeadlessWindow::makeCurrent() {
    return !failures.makeCurrent && gl.makeCurrent();
}

void HeadlessWindow::deleteContext() {
    gl.destroy();
}

// The picture is complete in memory once GL has finished with it.
void HeadlessWindow::swapBuffers() {
    if (gl.valid()) {
        glFinish();
    }
    // Counts every call, with or without a valid context.
    ++swaps;
}

GlFunctionLookup HeadlessWindow::glFunctionLookup() const {
    return &OsMesaContext::function;
}

bool HeadlessWindow::peekMessage() {
    return queue.pending();
}

bool HeadlessWindow::getMessage(WindowMessage& message) {
    return queue.take(message);
}

LResult HeadlessWindow::dispatchMessage(const WindowMessage& message) {
    return sendMessage(message.message, message.wParam, message.lParam);
}

LResult HeadlessWindow::sendMessage(unsigned message, WParam wParam, LParam lParam) {
    if (!exists() || procedure == nullptr) {
        return 0;
    }
    return procedure->handleMessage(message, wParam, lParam);
}

void HeadlessWindow::postQuitMessage(int exitCode) {
    queue.postQuit(exitCode);
}

LResult HeadlessWindow::defaultProcedure(unsigned message, WParam, LParam) {
    // Closing destroys the window only if the program's procedure passes WM_CLOSE on to here.
    if (message == WM_CLOSE) {
        destroy();
    }
    return 0;
}

void HeadlessWindow::setCursorPos(int x, int y) {
    // Without this test, a program that recentres the cursor on each WM_MOUSEMOVE would queue
    // another move every time.
    if (x == cursor[0] && y == cursor[1]) {
        return;
    }
    cursor[0] = x;
    cursor[1] = y;
    // Only a visible window hears about the cursor moving over it.
    if (visible) {
        postMessage(WM_MOUSEMOVE, mouseKeyState(), makeLParam(x, y));
    }
}

void HeadlessWindow::postMessage(unsigned message, WParam wParam, LParam lParam) {
    if (exists()) {
        queue.post(message, wParam, lParam);
    }
}

void HeadlessWindow::keyDown(int key) {
    // Modifier state is tracked here because mouse messages report it in their wParam.
    shiftDown = shiftDown || key == VK_SHIFT;
    controlDown = controlDown || key == VK_CONTROL;
    postMessage(WM_KEYDOWN, static_cast<WParam>(key), 0);
}

void HeadlessWindow::keyUp(int key) {
    shiftDown = shiftDown && key != VK_SHIFT;
    controlDown = controlDown && key != VK_CONTROL;
    postMessage(WM_KEYUP, static_cast<WParam>(key), 0);
}

// Unlike setCursorPos, posts the move even when the position is unchanged or the window is hidden.
void HeadlessWindow::moveMouse(int x, int y) {
    cursor[0] = x;
    cursor[1] = y;
    postMessage(WM_MOUSEMOVE, mouseKeyState(), makeLParam(x, y));
}

void HeadlessWindow::pressButton(MouseButton button, bool down) {
    unsigned message = 0;
    if (button == MouseButton::Left) {
        leftDown = down;
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    } else {
        rightDown = down;
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
    // The button flag is already updated, so a left press carries MK_LBUTTON and its release does
    // not.
    postMessage(message, mouseKeyState(), makeLParam(cursor[0], cursor[1]));
}

WParam HeadlessWindow::mouseKeyState() const {
    return (leftDown ? MK_LBUTTON : 0) | (rightDown ? MK_RBUTTON : 0) | (shiftDown ? MK_SHIFT : 0) |
           (controlDown ? MK_CONTROL : 0);
}
