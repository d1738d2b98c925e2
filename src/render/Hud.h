// The heads-up display: four lines of green text in the top left corner, drawn last in a frame,
// and a fifth a level file may add.
#pragma once

struct Font;
struct TextState;

// The longest line the HUD writes, its end included.
inline constexpr int HUD_LINE_SIZE = 256;

// How much nearer and smaller a level file draws the HUD: 2 units in front of the eye, past the
// near plane and short of the far plane of the smallest level, and the same on the screen.
inline constexpr float NEAR_HUD_SCALE = 0.02f;

// Draws the title, the frame rate and the two key hints with hudFont at fixed eye-space
// positions 100 units in front of the eye (times scale, which scales the text with them), under
// the scene's perspective projection, and the extra line under them when there is one. Leaves
// lighting and the depth test enabled and blending disabled.
void drawHud(const Font& hudFont, TextState& text, int framesPerSecond,
             const char* extraLine = nullptr, float scale = 1.0f);
