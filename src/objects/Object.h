// Things that move under their own orientation: cameras, lights and bullets. The orientation maps
// world to object coordinates; the object looks along its own −z, x points right and y up.
// Rates are degrees per second and movement requests units per second, both scaled by frameTime.
#pragma once

#include "math/Matrix.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

struct Object {
    Quaternion orientation;
    Vector position;
    float pitchRate = 0.0f;
    float yawRate = 0.0f;
    float rollRate = 0.0f;
    float moveX = 0.0f;
    float moveY = 0.0f;
    // Positive moves backwards.
    float moveZ = 0.0f;
    // Seconds of the last frame, written by the main loop into the objects it steers.
    float frameTime = 0.0f;

    // Turns by the three rates over frameTime, about the object's own axes.
    void rotate();
    void moveAlongX();
    void moveAlongY();
    void moveAlongZ();
    // Moves by the pending requests and clears them: a request lasts one update.
    void applyMovement();
    Vector yAxis() const;
    Vector zAxis() const;

private:
    // Row 2 of the orientation turned first by the given Euler angles (radians).
    Vector turnedZAxis(float ax, float ay) const;
};

struct Camera : Object {
    Matrix viewMatrix;

    // Back to the origin with the identity orientation and no turning; pending movement
    // requests and frameTime are kept.
    void reset();
    void update();
    // Loads R(orientation) · T(−position) into the current OpenGL matrix (the modelview).
    void applyView();
};

inline constexpr int lastCameraIndex = 4;
inline constexpr int CAMERA_COUNT = lastCameraIndex + 1;
