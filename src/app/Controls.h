// The controls: keys are gathered into Program::keys by the window procedure and read once per
// main-loop pass, after the frame; mouse messages turn the current camera at once. Nothing moves
// here: the keys set movement requests and turning rates that the next frame applies, scaled by
// its frame time, and flags that other parts read.
#pragma once

#include "platform/Window.h"

struct Program;

// A held movement key requests stepSize units per second; a shot needs more than this many
// milliseconds since the last one.
inline constexpr float SHOT_SPACING_MILLISECONDS = 100.0f;
// Degrees per second per pixel of mouse offset from the screen centre.
inline constexpr float MOUSE_TURN_RATE = 10.0f;
// Degrees per second a held mouse button rolls the camera.
inline constexpr float MOUSE_ROLL_RATE = 120.0f;

// The per-frame pass over the keys, in their fixed order.
void readControls(Program& program);

// Fires from the current camera into the first free bullet slot, once the spacing has passed.
void fire(Program& program);

// WM_MOUSEMOVE and the four button messages.
void handleMouse(Program& program, unsigned message, WParam wParam, LParam lParam);
