// Vector: the engine's one geometric value type (positions, directions, normals, colours).
// Two operation sets live side by side and callers rely on their differences: the member
// length() never returns 0 while the free magnitude() does, and leftCross() puts its argument
// on the left while crossProduct() uses the standard order.
#pragma once

struct Vector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector() = default;
    Vector(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector& set(float newX, float newY, float newZ);
    void zero();
    float dot(const Vector& v) const;
    // this = v × this.
    void leftCross(const Vector& v);
    // Euclidean length, or 1 for the zero vector so that normalize() never divides by zero.
    float length() const;
    void normalize();

    Vector operator+(const Vector& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector operator-(const Vector& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector operator*(float s) const { return {s * x, s * y, s * z}; }
};

float dotProduct(Vector a, Vector b);
// a × b in the standard order.
Vector crossProduct(Vector a, Vector b);
// True length, 0 for the zero vector: callers that divide by it check it themselves.
float magnitude(Vector a);
// a scaled to unit length; the zero vector comes back unchanged.
Vector normalized(Vector a);
