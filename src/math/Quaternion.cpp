/*
 * Builds, combines and extracts rotations as quaternions, assuming unit length throughout. A
 * matrix fresh from Matrix::fromQuaternion must pass through invertRotation before fromMatrix
 * reads it, or the opposite rotation comes back.
 */
#include "math/Quaternion.h"

#include "math/Matrix.h"
#include "math/Vector.h"

#include <cmath>

Quaternion& Quaternion::set(float newX, float newY, float newZ, float newW) {
    x = newX;
    y = newY;
    z = newZ;
    w = newW;
    return *this;
}

void Quaternion::reset() {
    set(0.0f, 0.0f, 0.0f, 1.0f);
}

void Quaternion::fromEuler(float ax, float ay, float az) {
    // Quaternions hold half angles: ax = 90° alone gives x = w = sin 45° = 0.707.
    const float a = ax * 0.5f;
    const float b = ay * 0.5f;
    const float c = az * 0.5f;
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    x = sa * cb * cc - ca * sb * sc;
    y = ca * sb * cc + sa * cb * sc;
    z = ca * cb * sc - sa * sb * cc;
    w = ca * cb * cc + sa * sb * sc;
}

void Quaternion::preMultiply(const Quaternion& q) {
    const Vector p(x, y, z);
    const Vector qv(q.x, q.y, q.z);
    Vector v = p;
    // Turns v into qv × p; the order matters, because swapping the operands would compose the
    // rotations the other way round.
    v.leftCross(qv);
    v = v + p * q.w + qv * w;
    const float newW = w * q.w - p.dot(qv);
    set(v.x, v.y, v.z, newW);
}

void Quaternion::fromMatrix(const Matrix& matrix) {
    const float* m = matrix.m;
    const float trace = m[5] + m[0] + m[10];
    if (trace > 0.0f) {
        // The trace is 4w² - 1, so this root is 2w and the later 0.5 / s is 1 / (4w).
        float s = std::sqrt(trace + 1.0f);
        w = s / 2.0f;
        s = 0.5f / s;
        x = (m[6] - m[9]) * s;
        y = (m[8] - m[2]) * s;
        z = (m[1] - m[4]) * s;
        return;
    }
    // With w small or zero, the largest diagonal element picks the component to divide by. A half
    // turn about x has diagonal 1, -1, -1: i = 0, s = 2, x = 1, w = 0.
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    if (m[5] > m[0]) {
        i = 1;
    }
    if (m[10] > m[5 * i]) {
        i = 2;
    }
    // Cyclic order of i, j, k keeps the sign of w right.
    const int j = next[i];
    const int k = next[j];
    float s = std::sqrt(m[5 * i] - (m[5 * k] + m[5 * j]) + 1.0f);
    float components[3];
    components[i] = s / 2.0f;
    if (s != 0.0f) {
        s = 0.5f / s;
    }
    w = (m[4 * j + k] - m[4 * k + j]) * s;
    components[j] = (m[4 * j + i] + m[4 * i + j]) * s;
    components[k] = (m[4 * k + i] + m[4 * i + k]) * s;
    x = components[0];
    y = components[1];
    z = components[2];
}
