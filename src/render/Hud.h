// The heads-up display: four lines of green text in the top left corner, drawn last in a frame,
// and a fifth a level file may add.
#pragma once

struct Font;
struct TextState;

// The longest line the HUD writes, its end included.
inline constexpr int HUD_LINE_SIZE = 256;

// Draws the title, the frame rate and the two key hints with hudFont at fixed eye-space
// positions 100 units in front of the eye, under the scene's perspective projection, and the
// extra line under them when there is one. Leaves lighting and the depth test enabled and
// blending disabled.
void drawHud(const Font& hudFont, TextState& text, int framesPerSecond,
             const char* extraLine = nullptr);
