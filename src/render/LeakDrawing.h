// The leak of a level file drawn in the view: the compiler's line from the leaking entity through
// the level to the outside, so that the author can follow it to the opening.
#pragma once

#include "math/Vector.h"

#include <vector>

// The line's colours as bytes: where it is in sight, and where a wall hides it.
inline constexpr unsigned char LEAK_SEEN_COLOUR[3] = {255, 255, 0};
inline constexpr unsigned char LEAK_HIDDEN_COLOUR[3] = {160, 0, 160};
inline constexpr float LEAK_LINE_WIDTH = 3.0f;

// Draws the path (world points) in the current modelview: first with the depth test off in the
// hidden colour, then over it with the depth test on in the seen colour, so that the part behind
// walls still shows where it goes. The GL state is left as it was found.
void drawLeak(const std::vector<Vector>& path);
