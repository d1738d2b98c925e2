#include "app/MainWindow.h"

#include "app/Controls.h"
#include "app/GlSetup.h"
#include "app/Lifecycle.h"
#include "app/Program.h"
#include "platform/Platform.h"

#include <GL/gl.h>

LResult MainWindow::handleMessage(unsigned message, WParam wParam, LParam lParam) {
    Window& window = program.platform.window();
    switch (message) {
    case WM_CREATE:
        createRenderingContext();
        return 0;
    case WM_DESTROY:
        window.postQuitMessage(0);
        return 0;
    case WM_SIZE:
        window.setCursorPos(screenCentreX(program), screenCentreY(program));
        resizeView(lowWord(lParam), highWord(lParam), program.frustum.farDistance);
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_CLOSE:
        shutdown(program);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (wParam < VIRTUAL_KEY_COUNT) {
            program.keys[wParam] = message == WM_KEYDOWN ? 1 : 0;
        }
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        handleMouse(program, message, wParam, lParam);
        return 0;
    // Not passed on: the screen saver, the monitor power-down and every other system command
    // stay away while the demo runs.
    case WM_SYSCOMMAND:
        return 0;
    default:
        return window.defaultProcedure(message, wParam, lParam);
    }
}

void MainWindow::createRenderingContext() {
    Window& window = program.platform.window();
    const int format =
        window.choosePixelFormat(program.mapPath ? LEVEL_FILE_PIXEL_FORMAT : PIXEL_FORMAT);
    if (format == 0) {
        failCreation("Can't find a suitable PixelFormat.");
        return;
    }
    if (!window.setPixelFormat(format)) {
        failCreation("Can't set the PixelFormat.");
        return;
    }
    if (!window.createContext()) {
        failCreation("Can't create a GL Rendering Context.");
        return;
    }
    if (!window.makeCurrent()) {
        failCreation("Can't activate the GL Rendering Context.");
    }
}

// The window itself stays; the quit message ends the program before any dialog runs.
void MainWindow::failCreation(const char* text) {
    showError(program, text);
    program.exitCode = 1;
    program.platform.window().postQuitMessage(0);
}

// Only a built world that has not been released can be drawn.
void MainWindow::paint() {
    if (!program.started || program.closed) {
        return;
    }
    renderFrame(program);
    glFlush();
    program.platform.window().swapBuffers();
}
