/*
 * Implements the vector arithmetic behind movement, quaternion products and lighting. Both
 * normalising routes multiply by one inverse length and replace a zero length by 1, so a zero
 * vector stays zero.
 */
#include "math/Vector.h"

#include <cmath>

Vector& Vector::set(float newX, float newY, float newZ) {
    x = newX;
    y = newY;
    z = newZ;
    return *this;
}

void Vector::zero() {
    x = y = z = 0.0f;
}

float Vector::dot(const Vector& v) const {
    return x * v.x + y * v.y + z * v.z;
}

void Vector::leftCross(const Vector& v) {
    // The copy is needed because x and y are overwritten while later lines still read the old
    // values. For (0, 1, 0) and v = (1, 0, 0) the result is (0, 0, 1).
    const Vector p = *this;
    x = p.z * v.y - p.y * v.z;
    y = p.x * v.z - p.z * v.x;
    z = p.y * v.x - p.x * v.y;
}

float Vector::length() const {
    const float l = std::sqrt(x * x + y * y + z * z);
    return l == 0.0f ? 1.0f : l;
}

void Vector::normalize() {
    // For (3, 0, 4) the length is 5, giving (0.6, 0, 0.8).
    const float inverse = 1.0f / length();
    x *= inverse;
    y *= inverse;
    z *= inverse;
}

float dotProduct(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector crossProduct(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float magnitude(Vector a) {
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

Vector normalized(Vector a) {
    float l = magnitude(a);
    if (l == 0.0f) {
        l = 1.0f;
    }
    const float inverse = 1.0f / l;
    return {a.x * inverse, a.y * inverse, a.z * inverse};
}
