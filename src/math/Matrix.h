// Sixteen floats as OpenGL takes them. fromQuaternion writes the row-major (transposed) layout;
// invertRotation turns that into OpenGL's layout for a pure rotation.
#pragma once

struct Quaternion;

struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void identity();
    void copyFrom(const Matrix& other);
    void fromQuaternion(const Quaternion& q);
    // Transposes the 3×3 block and negates the translation (without rotating it).
    void invertRotation();
};
