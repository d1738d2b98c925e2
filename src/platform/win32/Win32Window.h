// The program's window on Win32: a registered window class whose window procedure hands every
// message to the program's WindowProcedure, a WGL rendering context on the window's device
// context, the system's message queue and the display-mode change. The messages the program
// receives are Windows' own, as Windows delivers them.
#pragma once

#include "platform/win32/WindowsApi.h"

#include <string>

class Win32Window : public Window {
public:
    explicit Win32Window(HINSTANCE instance) : instance(instance) {}
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // The program's window, or null before it is created and once it is destroyed.
    HWND handle() const { return window; }

    void desktopRect(int& right, int& bottom) override;
    // Windows always has its desktop.
    bool hasDisplay() override { return true; }
    bool registerClass(const WindowClass& windowClass) override;
    bool create(const std::string& title, int x, int y, int width, int height) override;
    void show(bool visible) override;
    void update() override;
    void setFocus() override;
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
    bool quitPosted() const override { return quit; }
    LResult defaultProcedure(unsigned message, WParam wParam, LParam lParam) override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool visible) override;

private:
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance;
    std::string className;
    WindowProcedure* procedure = nullptr;
    HWND window = nullptr;
    HDC deviceContext = nullptr;
    HGLRC renderContext = nullptr;
    // What choosePixelFormat asked for, which setPixelFormat hands over with the index.
    PIXELFORMATDESCRIPTOR pixelFormat{};
    bool quit = false;
};
