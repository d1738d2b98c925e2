// A mark stuck to a leaf's wall (bullet hole or burn mark), and the record the two flash
// billboards use too. Decals are owned by the decals list of the leaf they were laid in.
#pragma once

#include "containers/LinkedList.h"
#include "math/Quaternion.h"
#include "world/Polygon.h"

struct Decal {
    int key = 0;
    // 0: bullet hole; non-zero: burn mark.
    int kind = 0;
    // Further draws before the decal expires.
    int framesLeft = 0;
    // Flash billboards: set when the flash must be drawn in the coming frame.
    bool due = false;
    Vector position;
    Vertex corners[4] = {};
    float size = 0.0f;
    // Muzzle flash: the shooter's position and orientation.
    Vector anchor;
    Quaternion orientation;

    int compare(const Decal& other) const { return compareKeys(key, other.key); }
};
