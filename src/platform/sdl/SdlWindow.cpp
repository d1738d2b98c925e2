// The desktop window on SDL2: video start-up, the window and its GL context, the message queue
// fed from SDL's events, and the cursor.
#include "platform/sdl/SdlWindow.h"

#include "platform/sdl/KeyMap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The context goes before the window it was made for, and SDL's video last. No WM_DESTROY is sent
// on this path; only destroy() sends it.
SdlWindow::~SdlWindow() {
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    if (video == 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

// ---- Video ----

bool SdlWindow::videoReady() {
    // Start-up is tried once. Its outcome stays in video, so a failure is printed once and later
    // calls just return it.
    if (video < 0) {
        // A full-screen window that loses the focus to a message box must stay on screen.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : 0;
        if (video == 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        } else if (!onScreen()) {
            // Video did start here, so it has to be stopped now: with video at 0 the destructor
            // will not do it.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            video = 0;
        }
    }
    return video == 1;
}

// Without a display SDL falls back on drivers that show nothing; the demo wants a screen, unless
// the user picked such a driver on purpose (SDL_VIDEODRIVER).
bool SdlWindow::onScreen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
        return false;
    }
    if (std::getenv("SDL_VIDEODRIVER") != nullptr) {
        return true;
    }
    if (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) {
        std::fprintf(stderr, "SDL: no display (only the %s video driver)\n", driver);
        return false;
    }
    return true;
}

// ---- The window ----

void SdlWindow::desktopRect(int& right, int& bottom) {
    SDL_Rect bounds{0, 0, 0, 0};
    if (videoReady() && SDL_GetDisplayBounds(0, &bounds) == 0) {
        // These are edges, not sizes: a first display at x 0 that is 1920 wide gives 1920. Without
        // a display both come back as 0.
        right = bounds.x + bounds.w;
        bottom = bounds.y + bounds.h;
        return;
    }
    right = 0;
    bottom = 0;
}

bool SdlWindow::registerClass(const WindowClass& windowClass) {
    if (!videoReady() || windowClass.procedure == nullptr) {
        return false;
    }
    // Only the pointers are kept, so the procedure must outlive the window's messages and the icon
    // must last until create has read it.
    procedure = windowClass.procedure;
    icon = windowClass.icon;
    return true;
}

bool SdlWindow::create(const std::string& title, int x, int y, int width, int height) {
    if (procedure == nullptr || window != nullptr) {
        return false;
    }
    // The least the program asks for: what the display offers beyond it is taken.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, requested.doubleBuffered ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, requested.depthBits);
    window = SDL_CreateWindow(title.c_str(), x, y, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    if (icon != nullptr && icon->rgba != nullptr) {
        // The surface borrows the icon's pixels, with rows of width * 4 bytes (128 for a 32-pixel
        // icon). SDL makes its own copy for the window, so the surface can be freed at once.
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(icon->rgba), icon->width, icon->height, 32, icon->width * 4,
            SDL_PIXELFORMAT_RGBA32);
        if (picture != nullptr) {
            SDL_SetWindowIcon(window, picture);
            SDL_FreeSurface(picture);
        }
    }
    // Both messages go straight to the procedure before create returns, WM_CREATE first. The size
    // that follows is read back from SDL, since the window may not have got the one asked for.
    sendMessage(WM_CREATE, 0, 0);
    int clientWidth = width;
    int clientHeight = height;
    SDL_GetWindowSize(window, &clientWidth, &clientHeight);
    sendMessage(WM_SIZE, 0, makeLParam(clientWidth, clientHeight));
    return true;
}

void SdlWindow::show(bool shown) {
    if (!exists()) {
        return;
    }
    if (shown) {
        SDL_ShowWindow(window);
        // Clearing this makes the next update() send one WM_PAINT; further updates send none until
        // the window is shown again.
        painted = false;
        // The system asks before it starts the screen saver or powers the monitor down; the
        // default procedure lets it, a window procedure that keeps the command stops it.
        SDL_DisableScreenSaver();
        sendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    } else {
        SDL_HideWindow(window);
    }
    visible = shown;
}

void SdlWindow::update() {
    if (exists() && visible && !painted) {
        // Set before sending, so that a paint handler that calls update() does not start another
        // paint.
        painted = true;
        sendMessage(WM_PAINT, 0, 0);
    }
}

void SdlWindow::setFocus() {
    if (exists()) {
        SDL_RaiseWindow(window);
    }
}

void SdlWindow::destroy() {
    if (!exists()) {
        return;
    }
    // Sent while the window still exists, so the handler can still release its GL context. It has
    // to precede the flag below, because sendMessage drops everything once destroyed is set.
    sendMessage(WM_DESTROY, 0, 0);
    destroyed = true;
    visible = false;
    queue.clear();
    SDL_DestroyWindow(window);
    window = nullptr;
}

void SdlWindow::changeDisplayMode(int, int) {
    if (exists()) {
        // The size passed in is ignored: this mode covers the desktop at its current resolution.
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
}

void SdlWindow::restoreDisplayMode() {
    if (exists()) {
        SDL_SetWindowFullscreen(window, 0);
    }
}

// ---- The GL context ----

// The window was made with an OpenGL-capable visual of at least the colour and depth asked for
// at creation, so there is one format to offer.
int SdlWindow::choosePixelFormat(const PixelFormat& format) {
    // Returns 0 to refuse a format and 1, the only index setPixelFormat accepts, to grant it. For
    // example, 24-bit colour with 16-bit depth passes, and a 64-bit colour request does not.
    if (!exists() || format.colourBits > 32 || format.depthBits > 32) {
        return 0;
    }
    requested = format;
    return 1;
}

bool SdlWindow::setPixelFormat(int index) {
    return exists() && index == 1;
}

bool SdlWindow::createContext() {
    if (!exists()) {
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// Frames go out as fast as they are made: no waiting for the vertical retrace.
bool SdlWindow::makeCurrent() {
    if (!exists() || context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        return false;
    }
    // The interval belongs to the current context, so it can only be set after the bind above.
    SDL_GL_SetSwapInterval(0);
    return true;
}

void SdlWindow::deleteContext() {
    if (context == nullptr) {
        return;
    }
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    // Cleared so that a second call, or the destructor, does not delete the context again.
    context = nullptr;
}

void SdlWindow::swapBuffers() {
    if (exists() && context != nullptr) {
        SDL_GL_SwapWindow(window);
    }
}

GlFunctionLookup SdlWindow::glFunctionLookup() const {
    return
        [](const char* name) { return reinterpret_cast<GlFunction>(SDL_GL_GetProcAddress(name)); };
}

// ---- Messages ----

bool SdlWindow::peekMessage() {
    if (video == 1) {
        SDL_Event event;
        // Takes in everything SDL has waiting before looking at the queue. getMessage reads the
        // queue alone, so new input reaches the main loop only through this call.
        while (SDL_PollEvent(&event) != 0) {
            translate(event);
        }
    }
    return queue.pending();
}

bool SdlWindow::getMessage(WindowMessage& message) {
    return queue.take(message);
}

LResult SdlWindow::dispatchMessage(const WindowMessage& message) {
    return sendMessage(message.message, message.wParam, message.lParam);
}

LResult SdlWindow::sendMessage(unsigned message, WParam wParam, LParam lParam) {
    // Delivery is immediate and bypasses the queue. Outside the window's lifetime the answer is 0
    // and the procedure is not called.
    if (window == nullptr || destroyed || procedure == nullptr) {
        return 0;
    }
    return procedure->handleMessage(message, wParam, lParam);
}

void SdlWindow::postQuitMessage(int exitCode) {
    queue.postQuit(exitCode);
}

LResult SdlWindow::defaultProcedure(unsigned message, WParam wParam, LParam) {
    if (message == WM_CLOSE) {
        // A procedure that wants to stay open must keep WM_CLOSE to itself. Passing it on destroys
        // the window, which calls the same procedure again with WM_DESTROY.
        destroy();
    } else if (message == WM_SYSCOMMAND && (wParam == SC_SCREENSAVE || wParam == SC_MONITORPOWER)) {
        // Undoes the block that show() sets just before it sends SC_SCREENSAVE, so passing the
        // command on leaves the screen saver allowed.
        SDL_EnableScreenSaver();
    }
    return 0;
}

// ---- Cursor ----

void SdlWindow::setCursorPos(int x, int y) {
    if (exists()) {
        SDL_WarpMouseInWindow(window, x, y);
    }
}

void SdlWindow::showCursor(bool shown) {
    if (video == 1) {
        SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    }
}

// ---- SDL events as window messages ----

void SdlWindow::post(unsigned message, WParam wParam, LParam lParam) {
    // Input that arrives before creation or after destruction is dropped here. postQuitMessage
    // goes to the queue directly and needs no window.
    if (exists()) {
        queue.post(message, wParam, lParam);
    }
}

WParam SdlWindow::mouseKeyState() const {
    const SDL_Keymod modifiers = SDL_GetModState();
    // The buttons come from the flags translate() keeps, the modifiers from SDL's current state.
    // Dragging with the left button and Shift held gives MK_LBUTTON | MK_SHIFT.
    return (leftDown ? MK_LBUTTON : 0) | (rightDown ? MK_RBUTTON : 0) |
           ((modifiers & KMOD_SHIFT) != 0 ? MK_SHIFT : 0) |
           ((modifiers & KMOD_CTRL) != 0 ? MK_CONTROL : 0);
}

void SdlWindow::translate(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        post(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            post(WM_CLOSE, 0, 0);
        } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
            post(WM_PAINT, 0, 0);
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // SDL reports this for changes made by the program as well as by the user, so a switch
            // to or from full screen also reaches the procedure as WM_SIZE.
            post(WM_SIZE, 0, makeLParam(event.window.data1, event.window.data2));
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int key = virtualKeyFromSdl(event.key.keysym.sym, event.key.keysym.scancode);
        // Keys without a code are skipped. SDL's auto-repeat arrives as further key-down events,
        // so a held key posts WM_KEYDOWN repeatedly.
        if (key >= 0) {
            post(event.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, static_cast<WParam>(key), 0);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        post(WM_MOUSEMOVE, mouseKeyState(), makeLParam(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        unsigned message = 0;
        if (event.button.button == SDL_BUTTON_LEFT) {
            // Updated before mouseKeyState() is read below, so a press already includes its own
            // button and a release no longer does.
            leftDown = down;
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        } else if (event.button.button == SDL_BUTTON_RIGHT) {
            rightDown = down;
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        } else {
            // Other buttons leave the switch here, with no message posted and neither flag
            // changed.
            break;
        }
        post(message, mouseKeyState(), makeLParam(event.button.x, event.button.y));
        break;
    }
    default:
        break;
    }
}
