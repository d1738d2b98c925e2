// Vector3d: a double-precision vector for the level compiler, which works in map coordinates
// where brush planes span thousands of units and float would move their corners by whole units.
// The engine itself draws, collides and lights with the float Vector.
#pragma once

#include <cmath>

struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vector3d() = default;
    Vector3d(double x, double y, double z) : x(x), y(y), z(z) {}

    Vector3d operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3d operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3d operator-() const { return {-x, -y, -z}; }
    Vector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector3d& operator+=(const Vector3d& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    double operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    bool operator==(const Vector3d&) const = default;
};

inline double dot(const Vector3d& a, const Vector3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3d cross(const Vector3d& a, const Vector3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double length(const Vector3d& v) {
    return std::sqrt(dot(v, v));
}

// The unit vector along v, or the zero vector when v has no length.
inline Vector3d normalized(const Vector3d& v) {
    const double l = length(v);
    return l == 0.0 ? Vector3d{} : v * (1.0 / l);
}
