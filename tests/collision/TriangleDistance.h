// The distance from a point to a triangle, measured straight, for tests that check how close
// the camera sphere comes to the level.
#pragma once

#include "math/Vector.h"
#include "world/Polygon.h"

#include <algorithm>
#include <cmath>

// Distance from p to the nearest point of the triangle (its inside or its edges).
inline float distanceToTriangle(Vector p, const Polygon& polygon) {
    const Vector a = polygon.vertices[0].position;
    const Vector b = polygon.vertices[1].position;
    const Vector c = polygon.vertices[2].position;
    const Vector n = normalized(polygon.faceNormal());
    const float height = dotProduct(p - a, n);
    const Vector foot = p - n * height;
    // The foot lies inside when it is on the inner side of all three edges.
    const Vector corners[3] = {a, b, c};
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const Vector edge = corners[(i + 1) % 3] - corners[i];
        inside = inside && dotProduct(crossProduct(edge, foot - corners[i]), n) >= 0.0f;
    }
    if (inside) {
        return std::fabs(height);
    }
    float best = 1e30f;
    for (int i = 0; i < 3; ++i) {
        const Vector s = corners[i];
        const Vector e = corners[(i + 1) % 3];
        const Vector d = e - s;
        const float t = std::clamp(dotProduct(p - s, d) / dotProduct(d, d), 0.0f, 1.0f);
        best = std::min(best, magnitude(p - (s + d * t)));
    }
    return best;
}
