/*
 * Builds rotation matrices from quaternions and inverts them by transposing, which is exact while
 * the translation is zero, as fromQuaternion leaves it.
 */
#include "math/Matrix.h"

#include "math/Quaternion.h"

#include <utility>

void Matrix::identity() {
    *this = Matrix();
}

void Matrix::copyFrom(const Matrix& other) {
    *this = other;
}

void Matrix::fromQuaternion(const Quaternion& q) {
    // The doubled components carry the formula's factor 2; q must have unit length. A 90° turn
    // about z, (0, 0, 0.707, 0.707), gives zz = wz = 1, so m[0] = 0, m[1] = -1 and m[4] = 1.
    const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const float xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
    const float yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
    const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;

    m[0] = 1.0f - (yy + zz);
    m[1] = xy - wz;
    m[2] = xz + wy;
    m[3] = 0.0f;
    m[4] = xy + wz;
    m[5] = 1.0f - (xx + zz);
    m[6] = yz - wx;
    m[7] = 0.0f;
    m[8] = xz - wy;
    m[9] = yz + wx;
    m[10] = 1.0f - (xx + yy);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Matrix::invertRotation() {
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
}
