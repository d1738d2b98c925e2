// Vector: the engine's one geometric value type (positions, directions, normals, colours).
// Two operation sets live side by side and callers rely on their differences: the member
// length() never returns 0 while the free magnitude() does, and leftCross() puts its argument
// on the left while crossProduct() uses the standard order. Everything is defined here, so that
// the inner loops of collision, particles, visibility and the lightmap bake pay no call per
// operation.
#pragma once

#include <cmath>

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector() = default;
    Vector(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector& set(float newX, float newY, float newZ) {
        x = newX;
        y = newY;
        z = newZ;
        return *this;
    }
    void zero() { x = y = z = 0.0f; }
    float dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
    // this = v × this.
    void leftCross(const Vector& v) {
        const Vector p = *this;
        x = p.z * v.y - p.y * v.z;
        y = p.x * v.z - p.z * v.x;
        z = p.y * v.x - p.x * v.y;
    }
    // Euclidean length, or 1 for the zero vector so that normalize() never divides by zero.
    float length() const {
        const float l = std::sqrt(x * x + y * y + z * z);
        return l == 0.0f ? 1.0f : l;
    }
    void normalize() {
        const float inverse = 1.0f / length();
        x *= inverse;
        y *= inverse;
        z *= inverse;
    }

    Vector operator+(const Vector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector operator-(const Vector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector operator*(float s) const { return {s * x, s * y, s * z}; }
};

inline float dotProduct(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// a × b in the standard order.
inline Vector crossProduct(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// True length, 0 for the zero vector: callers that divide by it check it themselves.
inline float magnitude(Vector a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

// a scaled to unit length; the zero vector comes back unchanged.
inline Vector normalized(Vector a) {
    float l = magnitude(a);
    if (l == 0.0f) {
        l = 1.0f;
    }
    const float inverse = 1.0f / l;
    return {a.x * inverse, a.y * inverse, a.z * inverse};
}
