// A box that moves without turning, its sides along the world's axes, traced against a level's
// collision triangles: where the box first touches one on its way, and the surface it touches.
// The walking body of a level file moves by these traces.
#pragma once

#include "collision/CollisionTree.h"
#include "math/Vector.h"

#include <vector>

// The gap a trace leaves between the box and what it stops at, in world units (an eighth of a map
// unit): far above the rounding of a float at a level's coordinates, so that a box stopped by a
// trace starts the next one outside every triangle it touched.
inline constexpr float BOX_SKIN = 1.0f / 64.0f;

struct BoxTraceResult {
    // The part of the move made, 0 to 1, and the box's centre there.
    float fraction = 1.0f;
    Vector end;
    // The unit normal of the surface that stopped the box, pointing back at it (fraction < 1).
    Vector normal;
    // True when the box overlapped a triangle already at the start: such a triangle cannot stop
    // the box, so that a box placed across a surface can leave it.
    bool startOverlaps = false;
};

// What one trace collects: kept between traces so that a steady frame allocates nothing.
struct BoxTraceScratch {
    std::vector<int> indices;
};

// Moves the box of the given half extents from centre `from` towards `to`.
BoxTraceResult traceBox(const CollisionTree& tree, Vector from, Vector to, Vector halfExtents,
                        BoxTraceScratch& scratch);

// True when the box at centre overlaps a triangle of the tree (touching does not count).
bool boxOverlaps(const CollisionTree& tree, Vector centre, Vector halfExtents,
                 BoxTraceScratch& scratch);
