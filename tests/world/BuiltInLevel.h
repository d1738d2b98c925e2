// The built-in level as start-up builds it, for the world tests (texture names left at 0).
#pragma once

#include "world/Level.h"

struct BuiltInLevel {
    Vertex vertices[LEVEL_VERTEX_COUNT];
    Polygon polygons[LEVEL_POLYGON_COUNT];

    BuiltInLevel() {
        const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
        buildLevel(polygons, textureNames, vertices);
    }
};

// The order of a, b and c decides which way the normal points: swapping two of them turns the
// polygon to face the other way.
inline Polygon triangle(Vector a, Vector b, Vector c) {
    Polygon polygon;
    polygon.vertices[0].position = a;
    polygon.vertices[1].position = b;
    polygon.vertices[2].position = c;
    for (Vertex& vertex : polygon.vertices) {
        vertex.u = 0.0f;
        vertex.v = 0.0f;
    }
    polygon.scaleU = polygon.scaleV = 1.0f;
    polygon.shiftU = polygon.shiftV = polygon.rotation = 0.0f;
    polygon.texture = 0;
    // Runs after the positions are set, because the normal is derived from them.
    polygon.computeNormal();
    return polygon;
}
