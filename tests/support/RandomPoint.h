// A point drawn evenly over a triangle, for tests and benchmarks that throw things at a level's
// walls from random places.
#pragma once

#include "world/Polygon.h"

#include <random>

// Two uniform draws folded into the triangle: a pair past the diagonal is mirrored back.
inline Vector randomPointOn(const Polygon& polygon, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    float a = unit(random);
    float b = unit(random);
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    const Vector v0 = polygon.vertices[0].position;
    return v0 + (polygon.vertices[1].position - v0) * a + (polygon.vertices[2].position - v0) * b;
}
