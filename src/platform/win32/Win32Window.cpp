// The Win32 window: its class and procedure, the display mode, the WGL context, the message loop
// and the cursor.
#include "platform/win32/Win32Window.h"

#include "resources/resource.h"

namespace {

constexpr UINT CLASS_STYLE = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
// A frameless window over the whole desktop.
constexpr DWORD WINDOW_STYLE =
    WS_POPUPWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_MAXIMIZE;

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert(sizeof(DEVMODEA) == 156);

} // namespace

// ---- The window ----

Win32Window::~Win32Window() {
    // The program's window procedure is gone by now: whatever the system still sends while the
    // window goes is the system's.
    procedure = nullptr;
    deleteContext();
    if (window != nullptr) {
        destroy();
    }
    if (!className.empty()) {
        UnregisterClassA(className.c_str(), instance);
    }
}

// Every message of the window comes here. The window's object arrives with WM_NCCREATE, one of
// the first messages; the few before it, and the last ones once the object has let go, are the
// system's alone.
LRESULT CALLBACK Win32Window::receive(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* self = static_cast<Win32Window*>(creation->lpCreateParams);
        self->window = handle;
        SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    if (self == nullptr || self->procedure == nullptr) {
        return DefWindowProcA(handle, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(handle, GWLP_USERDATA, 0);
        self->window = nullptr;
        return DefWindowProcA(handle, message, wParam, lParam);
    }
    if (message == WM_PAINT) {
        // The program paints through its own device context. BeginPaint and EndPaint around it
        // mark the window painted, or Windows would ask for the same paint again and again.
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        const LResult result = self->procedure->handleMessage(message, wParam, lParam);
        EndPaint(handle, &paint);
        return result;
    }
    return self->procedure->handleMessage(message, wParam, lParam);
}

void Win32Window::desktopRect(int& right, int& bottom) {
    RECT desktop{};
    if (GetWindowRect(GetDesktopWindow(), &desktop) == 0) {
        desktop = RECT{};
    }
    right = desktop.right;
    bottom = desktop.bottom;
}

// The class's icon, large and small, is the program's icon resource (resources/sandrel.rc), the
// same picture as windowClass.icon.
bool Win32Window::registerClass(const WindowClass& windowClass) {
    if (windowClass.procedure == nullptr || !className.empty()) {
        return false;
    }
    const char* icon = MAKEINTRESOURCEA(IDI_SANDREL);
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.style = CLASS_STYLE;
    description.lpfnWndProc = &Win32Window::receive;
    description.hInstance = instance;
    description.hIcon = LoadIconA(instance, icon);
    description.hIconSm =
        static_cast<HICON>(LoadImageA(instance, icon, IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    description.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    description.lpszClassName = windowClass.name.c_str();
    if (RegisterClassExA(&description) == 0) {
        return false;
    }
    className = windowClass.name;
    procedure = windowClass.procedure;
    return true;
}

// CreateWindowExA sends WM_CREATE and the first WM_SIZE itself.
bool Win32Window::create(const std::string& title, int x, int y, int width, int height) {
    if (procedure == nullptr || window != nullptr) {
        return false;
    }
    return CreateWindowExA(0, className.c_str(), title.c_str(), WINDOW_STYLE, x, y, width, height,
                           nullptr, nullptr, instance, this) != nullptr;
}

void Win32Window::show(bool visible) {
    if (window != nullptr) {
        ShowWindow(window, visible ? SW_SHOW : SW_HIDE);
    }
}

void Win32Window::update() {
    if (window != nullptr) {
        UpdateWindow(window);
    }
}

void Win32Window::setFocus() {
    if (window != nullptr) {
        SetFocus(window);
    }
}

// The device context goes back first; DestroyWindow then sends WM_DESTROY, and the queue keeps
// nothing for a window that no longer exists.
void Win32Window::destroy() {
    if (window == nullptr) {
        return;
    }
    if (deviceContext != nullptr) {
        ReleaseDC(window, deviceContext);
        deviceContext = nullptr;
    }
    DestroyWindow(window);
    window = nullptr;
}

// The desktop's own size with the full-screen flag: the mode ends with the program at the latest.
// Colour depth and refresh rate stay as they are.
void Win32Window::changeDisplayMode(int width, int height) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
}

void Win32Window::restoreDisplayMode() {
    ChangeDisplaySettingsA(nullptr, 0);
}

// ---- The WGL context ----

// The device context is taken with the first step and kept until the window is destroyed.
int Win32Window::choosePixelFormat(const PixelFormat& format) {
    if (window == nullptr) {
        return 0;
    }
    if (deviceContext == nullptr) {
        deviceContext = GetDC(window);
        if (deviceContext == nullptr) {
            return 0;
        }
    }
    pixelFormat = PIXELFORMATDESCRIPTOR{};
    pixelFormat.nSize = sizeof pixelFormat;
    pixelFormat.nVersion = 1;
    pixelFormat.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (format.doubleBuffered ? PFD_DOUBLEBUFFER : 0);
    pixelFormat.iPixelType = PFD_TYPE_RGBA;
    pixelFormat.cColorBits = static_cast<BYTE>(format.colourBits);
    pixelFormat.cDepthBits = static_cast<BYTE>(format.depthBits);
    pixelFormat.iLayerType = PFD_MAIN_PLANE;
    return ChoosePixelFormat(deviceContext, &pixelFormat);
}

bool Win32Window::setPixelFormat(int index) {
    return deviceContext != nullptr && SetPixelFormat(deviceContext, index, &pixelFormat) != 0;
}

bool Win32Window::createContext() {
    if (deviceContext == nullptr || renderContext != nullptr) {
        return false;
    }
    renderContext = wglCreateContext(deviceContext);
    return renderContext != nullptr;
}

bool Win32Window::makeCurrent() {
    return renderContext != nullptr && wglMakeCurrent(deviceContext, renderContext) != 0;
}

void Win32Window::deleteContext() {
    if (renderContext == nullptr) {
        return;
    }
    wglMakeCurrent(deviceContext, nullptr);
    wglDeleteContext(renderContext);
    renderContext = nullptr;
}

void Win32Window::swapBuffers() {
    if (deviceContext != nullptr && renderContext != nullptr) {
        SwapBuffers(deviceContext);
    }
}

GlFunctionLookup Win32Window::glFunctionLookup() const {
    return [](const char* name) -> GlFunction {
        // Some drivers answer a name they do not have with a small number rather than null.
        const PROC function = wglGetProcAddress(name);
        const auto value = reinterpret_cast<std::intptr_t>(function);
        if (value >= -1 && value <= 3) {
            return nullptr;
        }
        return reinterpret_cast<GlFunction>(function);
    };
}

// ---- Messages and cursor ----

bool Win32Window::peekMessage() {
    MSG waiting;
    return PeekMessageA(&waiting, nullptr, 0, 0, PM_NOREMOVE) != 0;
}

// GetMessageA fails (−1) only for a bad window filter, which there is none of; should it happen
// all the same, the program ends rather than asking again for ever.
bool Win32Window::getMessage(WindowMessage& message) {
    MSG taken{};
    const BOOL result = GetMessageA(&taken, nullptr, 0, 0);
    message.message = taken.message;
    message.wParam = taken.wParam;
    message.lParam = taken.lParam;
    message.target = taken.hwnd;
    if (result == 0 || result == -1) {
        quit = true;
        message.message = WM_QUIT;
        return false;
    }
    return true;
}

// Key messages also become character messages, which the program leaves to the system.
LResult Win32Window::dispatchMessage(const WindowMessage& message) {
    MSG dispatched{};
    dispatched.hwnd = static_cast<HWND>(message.target);
    dispatched.message = message.message;
    dispatched.wParam = message.wParam;
    dispatched.lParam = message.lParam;
    TranslateMessage(&dispatched);
    return DispatchMessageA(&dispatched);
}

LResult Win32Window::sendMessage(unsigned message, WParam wParam, LParam lParam) {
    return window != nullptr ? SendMessageA(window, message, wParam, lParam) : 0;
}

void Win32Window::postQuitMessage(int exitCode) {
    PostQuitMessage(exitCode);
    quit = true;
}

LResult Win32Window::defaultProcedure(unsigned message, WParam wParam, LParam lParam) {
    return window != nullptr ? DefWindowProcA(window, message, wParam, lParam) : 0;
}

void Win32Window::setCursorPos(int x, int y) {
    SetCursorPos(x, y);
}

void Win32Window::showCursor(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}
