// The restless walk of the collision tests: a camera that holds movement keys for frame after
// frame, turning now and then, as a restless user would, so that it slides along every wall.
#pragma once

#include "objects/Object.h"

#include <random>

// Sets the camera's controls for the frame: a new heading every 40 frames, forward always,
// sideways and up or down in changing directions, every seventh frame a slow one.
inline void steerRestlessly(Camera& camera, int frame, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    if (frame % 40 == 0) {
        camera.yawRate = 90.0f * unit(random);
        camera.pitchRate = 45.0f * unit(random);
    }
    camera.frameTime = frame % 7 == 0 ? 0.1f : 1.0f / 60.0f;
    camera.moveZ = -90.0f;
    camera.moveX = frame % 300 < 150 ? 30.0f : -30.0f;
    camera.moveY = frame % 500 < 250 ? 20.0f : -20.0f;
}
