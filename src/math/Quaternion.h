// Orientation quaternions and the 4×4 matrices handed to OpenGL, with conversions both ways.
// Angles are radians here; callers convert degrees with degToRad.
#pragma once

struct Matrix;

// pi × (1/180) formed in single precision from the float constants the engine uses throughout.
inline constexpr float PI_FLOAT = 3.141592f;
inline constexpr float ONE_OVER_180 = 0.0055555557f;
inline constexpr float degToRad = PI_FLOAT * ONE_OVER_180;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quaternion() = default;
    Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    Quaternion& set(float newX, float newY, float newZ, float newW);
    void reset();
    // Rz(az) ⊗ Ry(ay) ⊗ Rx(ax).
    void fromEuler(float ax, float ay, float az);
    // this = q ⊗ this: applies q about the object's own axes when this maps world to object.
    void preMultiply(const Quaternion& q);
    // The rotation in the upper 3×3 of m, read in OpenGL's column-major layout.
    void fromMatrix(const Matrix& m);
};
