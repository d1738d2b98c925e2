// SDL's keys as the virtual-key codes the controls are written for. Keypad keys go by their
// physical key, so they steer the light with Num Lock on or off; other keys go by the symbol the
// keyboard layout gives them.
#pragma once

#include <cstdint>

// The virtual-key code of an SDL key event (its keycode and scancode), or -1 for a key the
// program has no code for.
int virtualKeyFromSdl(std::int32_t keycode, int scancode);
