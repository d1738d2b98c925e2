// The window procedure of the main window: every message the platform delivers comes through
// handleMessage. It sets up the rendering context on WM_CREATE, keeps the projection fitted to
// the window, paints, closes, records keys and turns the camera with the mouse.
#pragma once

#include "platform/Window.h"

struct Program;

inline constexpr const char* WINDOW_CLASS_NAME = "OpenGL WinClass";
inline constexpr const char* WINDOW_TITLE = "OpenGL & Win32 Sandrel No.16";
// Shown instead of the window class's failure when there is no window system to reach at all.
inline constexpr const char* NO_DISPLAY_MESSAGE =
    "There is no display to open the window on: start the program on a desktop "
    "(sandrel-headless runs it off screen).";

// Double-buffered RGBA with 16 bits of colour and 16 of depth.
inline constexpr PixelFormat PIXEL_FORMAT{true, 16, 16};
// A level file asks for 24 bits of depth: its faces lie a few hundredths of a unit apart in
// places, which 16 bits cannot tell apart a hundred units away, so the farther face showed
// through the nearer one.
inline constexpr PixelFormat LEVEL_FILE_PIXEL_FORMAT{true, 16, 24};

class MainWindow : public WindowProcedure {
public:
    explicit MainWindow(Program& program) : program(program) {}

    LResult handleMessage(unsigned message, WParam wParam, LParam lParam) override;

private:
    void createRenderingContext();
    void failCreation(const char* text);
    void paint();

    Program& program;
};
