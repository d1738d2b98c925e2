// A corner of a surface or an opening: position, the normal of the polygon it belongs to, and
// texture coordinates.
#pragma once

#include "math/Vector.h"

struct Vertex {
    Vector position;
    Vector normal;
    // Not set by construction: every producer of drawn or mapped vertices writes them.
    float u;
    float v;
};
