// The desktop window on SDL2: a borderless window over the whole desktop with an OpenGL context.
// SDL's events become the window messages of Window.h, queued until the main loop takes them.
// The window is created hidden; SDL_WINDOW_FULLSCREEN_DESKTOP is the display-mode change.
#pragma once

#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <SDL.h>

class SdlWindow : public Window {
public:
    SdlWindow() = default;
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    void desktopRect(int& right, int& bottom) override;
    bool hasDisplay() override { return videoReady(); }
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
    bool quitPosted() const override { return queue.quitPosted(); }
    LResult defaultProcedure(unsigned message, WParam wParam, LParam lParam) override;
    void setCursorPos(int x, int y) override;
    void showCursor(bool visible) override;

private:
    bool videoReady();
    static bool onScreen();
    bool exists() const { return window != nullptr && !destroyed; }
    void translate(const SDL_Event& event);
    void post(unsigned message, WParam wParam, LParam lParam);
    WParam mouseKeyState() const;

    // -1 until SDL's video has been started, then 0 or 1.
    int video = -1;
    WindowProcedure* procedure = nullptr;
    const WindowIcon* icon = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    PixelFormat requested;
    bool destroyed = false;
    bool visible = false;
    bool painted = false;
    bool leftDown = false;
    bool rightDown = false;
    MessageQueue queue;
};
