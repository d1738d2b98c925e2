#include "objects/Object.h"
#include "support/GlTest.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

void expectVector(const Vector& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Camera, ConstructedCameraLooksAlongMinusZ) {
    const Camera camera;
    expectVector(camera.zAxis(), 0, 0, 1);
    expectVector(camera.yAxis(), 0, 1, 0);
}

TEST(Camera, YawNinetyDegreesInOneSecond) {
    Camera camera;
    camera.yawRate = 90;
    camera.frameTime = 1;
    camera.rotate();
    // Turned right by 90°: the camera now looks along +x, so its z axis is −x.
    expectVector(camera.zAxis(), -1, 0, 0, 1e-5f);

    Camera still;
    still.yawRate = 90;
    still.frameTime = 0;
    still.rotate();
    expectVector(still.zAxis(), 0, 0, 1);
}

TEST(Camera, MovementRequestsFromIdentity) {
    struct Case {
        float moveX, moveY, moveZ;
        Vector expected;
    };
    const Case cases[] = {{10, 0, 0, {5, 0, 0}},
                          {0, 10, 0, {0, 5, 0}},
                          {0, 0, -10, {0, 0, -5}},
                          {0, 0, 0, {0, 0, 0}}};
    for (const Case& c : cases) {
        Camera camera;
        camera.frameTime = 0.5f;
        camera.moveX = c.moveX;
        camera.moveY = c.moveY;
        camera.moveZ = c.moveZ;
        camera.applyMovement();
        expectVector(camera.position, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_EQ(camera.moveX, 0.0f);
        EXPECT_EQ(camera.moveY, 0.0f);
        EXPECT_EQ(camera.moveZ, 0.0f);
    }
}

TEST(Camera, NoRequestMovesNothing) {
    // With every request 0 none of the moves runs, so not even an unusable frame time reaches
    // the position.
    Camera camera;
    camera.position.set(1, 2, 3);
    camera.frameTime = std::numeric_limits<float>::quiet_NaN();
    camera.applyMovement();
    expectVector(camera.position, 1, 2, 3);
}

TEST(Camera, PitchAndRollTurnAboutTheCamerasOwnAxes) {
    Camera pitched;
    pitched.pitchRate = 90;
    pitched.frameTime = 1;
    pitched.rotate();
    // A positive pitch (the mouse below the screen centre) turns the view down: the camera now
    // looks along world −y, and its up axis points where it looked before.
    expectVector(pitched.zAxis(), 0, 1, 0, 1e-5f);
    expectVector(pitched.yAxis(), 0, 0, -1, 1e-5f);

    Camera rolled;
    rolled.rollRate = 90;
    rolled.frameTime = 1;
    rolled.rotate();
    // A positive roll (the right button) tips the up axis to the right; the view stays.
    expectVector(rolled.zAxis(), 0, 0, 1, 1e-5f);
    expectVector(rolled.yAxis(), 1, 0, 0, 1e-5f);
}

TEST(Camera, TurnsScaleWithTheFrameTime) {
    Camera once;
    once.yawRate = 90;
    once.frameTime = 1;
    once.rotate();
    Camera twice;
    twice.yawRate = 90;
    twice.frameTime = 0.5f;
    twice.rotate();
    twice.rotate();
    const Vector a = once.zAxis();
    const Vector b = twice.zAxis();
    expectVector(b, a.x, a.y, a.z, 1e-5f);
}

TEST(Camera, MovesAlongItsOwnAxesAfterTurning) {
    Camera camera;
    camera.yawRate = 90;
    camera.frameTime = 1;
    camera.rotate();
    camera.moveZ = -1; // forwards, now along +x
    camera.moveX = 1;  // right, now along +z
    camera.applyMovement();
    expectVector(camera.position, 1, 0, 1, 1e-5f);
}

TEST(Camera, ResetKeepsPendingRequests) {
    Camera camera;
    camera.position.set(3, 4, 5);
    camera.yawRate = 30;
    camera.frameTime = 0.25f;
    camera.moveX = 8;
    camera.reset();
    expectVector(camera.position, 0, 0, 0);
    EXPECT_EQ(camera.yawRate, 0.0f);
    EXPECT_EQ(camera.moveX, 8.0f);
    EXPECT_EQ(camera.frameTime, 0.25f);
    camera.update();
    expectVector(camera.position, 2, 0, 0);
}

class CameraView : public GlTest {};

TEST_F(CameraView, AResetCameraLoadsTheIdentityAndItsTranslation) {
    Camera camera;
    camera.yawRate = 40;
    camera.frameTime = 1;
    camera.rotate();
    camera.reset();
    camera.position.set(4, 5, 6);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(30, 1, 0, 0);
    camera.applyView();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -4, -5, -6, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
    }
    expectVector(camera.zAxis(), 0, 0, 1);
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(camera.viewMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    }
}

TEST_F(CameraView, AppliesRotationThenTranslation) {
    Camera camera;
    camera.position.set(1, 2, 3);
    glMatrixMode(GL_MODELVIEW);
    camera.applyView();
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1);
    EXPECT_FLOAT_EQ(m[12], -1);
    EXPECT_FLOAT_EQ(m[13], -2);
    EXPECT_FLOAT_EQ(m[14], -3);

    camera.reset();
    camera.yawRate = 90;
    camera.frameTime = 1;
    camera.rotate();
    camera.applyView();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // A point straight ahead (+x) ends up on the view's −z axis.
    const float ahead[3] = {1, 0, 0};
    const float viewZ = m[2] * ahead[0] + m[6] * ahead[1] + m[10] * ahead[2] + m[14];
    EXPECT_NEAR(viewZ, -1, 1e-5f);
}

} // namespace
