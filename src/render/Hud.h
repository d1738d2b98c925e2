// The heads-up display: four lines of green text in the top left corner, drawn last in a frame.
#pragma once

struct Font;
struct TextState;

// Draws the title, the frame rate and the two key hints with hudFont at fixed eye-space
// positions 100 units in front of the eye, under the scene's perspective projection. Leaves
// lighting and the depth test enabled and blending disabled.
void drawHud(const Font& hudFont, TextState& text, int framesPerSecond);
