// The sky of a level file: two layers of the sky image drawn on the sky faces themselves as a
// distant dome. Each vertex takes its texture coordinates from the direction it is seen in from
// the eye, not from its place, so the sky turns with the view and never comes nearer; the layers
// scroll at two speeds, the near one faster, and the near one's holes show the far one.
#pragma once

#include "math/Vector.h"
#include "render/GlImage.h"

#include <cstdint>

// Sky units per repeat of a layer, and how fast each layer scrolls in sky units per second: a
// direction is flattened (its up component counted three times) and made SKY_DOME_RADIUS long,
// and its horizontal components plus time × speed are the texture coordinates in sky units.
inline constexpr float SKY_UNITS_PER_REPEAT = 128.0f;
inline constexpr float SKY_DOME_RADIUS = 378.0f;
inline constexpr float SKY_FAR_SPEED = 8.0f;
inline constexpr float SKY_NEAR_SPEED = 16.0f;

struct SkyDraw {
    // positions: the first three floats of each vertex, world coordinates, y up; vertices are
    // stride bytes apart, and every index names one of them.
    const void* vertices = nullptr;
    int stride = 0;
    // Triangles, three indices each.
    const std::uint32_t* indices = nullptr;
    int indexCount = 0;
    Vector eye;
    float seconds = 0.0f;
    // Opaque.
    GlImage farLayer;
    // Alpha 0 where the far layer shows through; name 0 for a sky of one layer.
    GlImage nearLayer;
};

// Draws the triangles with the far layer, writing depth, and the near layer blended over it;
// unlit and unfogged. The OpenGL state is left as it was found. Large triangles are cut, along
// their edges alike on both sides, until each edge spans a small angle from the eye. The vertices
// are computed into a buffer kept from call to call, so a steady frame allocates nothing.
void drawSky(const SkyDraw& sky);
