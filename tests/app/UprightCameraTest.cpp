// A level file's free camera stays upright: the mouse turns it about the world's up and tilts
// it up or down, never past looking straight up or down, and it never rolls.
#include "app/MapLevel.h"
#include "objects/Object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The camera's own x axis in world coordinates, from its z axis turned: row 0 of the
// orientation.
Vector rightOf(const Camera& camera) {
    const Vector view = camera.zAxis() * -1.0f;
    const Vector up = camera.yAxis();
    return crossProduct(view, up);
}

Camera facing(float yaw, float pitch) {
    Camera camera;
    camera.orientation = mapFacing(yaw, pitch);
    return camera;
}

} // namespace

// A small turn of the mouse turns the upright camera the way it turns the built-in level's free
// camera, where both start level.
TEST(UprightCamera, TurnsTheWayTheFreeCameraTurns) {
    struct Case {
        float yawRate;
        float pitchRate;
    };
    const Case cases[] = {{50.0f, 0.0f}, {-50.0f, 0.0f}, {0.0f, 50.0f}, {0.0f, -50.0f}};
    for (const Case& c : cases) {
        Camera free = facing(30.0f, 0.0f);
        Camera upright = free;
        for (Camera* camera : {&free, &upright}) {
            camera->yawRate = c.yawRate;
            camera->pitchRate = c.pitchRate;
            camera->frameTime = 0.02f;
        }
        free.rotate();
        turnUpright(upright);
        const Vector a = free.zAxis();
        const Vector b = upright.zAxis();
        EXPECT_NEAR(a.x, b.x, 1e-4f) << c.yawRate << " " << c.pitchRate;
        EXPECT_NEAR(a.y, b.y, 1e-4f) << c.yawRate << " " << c.pitchRate;
        EXPECT_NEAR(a.z, b.z, 1e-4f) << c.yawRate << " " << c.pitchRate;
    }
}

// Turning and tilting together, for many frames, with the buttons' roll rate set: the camera's
// right stays level and its pitch within the limit.
TEST(UprightCamera, NeverRollsAndStopsShortOfStraightUpOrDown) {
    for (const float pitchRate : {400.0f, -400.0f}) {
        Camera camera = facing(10.0f, 0.0f);
        camera.yawRate = 300.0f;
        camera.pitchRate = pitchRate;
        camera.rollRate = 120.0f;
        camera.frameTime = 0.02f;
        for (int frame = 0; frame < 100; ++frame) {
            turnUpright(camera);
            EXPECT_NEAR(rightOf(camera).y, 0.0f, 1e-5f) << frame;
            EXPECT_LE(std::fabs(facingInMap(camera).pitch), MAX_UPRIGHT_PITCH + 1e-3f) << frame;
        }
        EXPECT_NEAR(std::fabs(facingInMap(camera).pitch), MAX_UPRIGHT_PITCH, 1e-2f);
    }
}

// The facing the HUD prints is the one a pose asks for.
TEST(UprightCamera, FacingInMapIsThePoseFacing) {
    const float poses[][2] = {{0.0f, 0.0f}, {90.0f, 0.0f}, {-135.0f, 30.0f}, {170.0f, -60.0f}};
    for (const auto& pose : poses) {
        const MapFacing f = facingInMap(facing(pose[0], pose[1]));
        EXPECT_NEAR(f.yaw, pose[0], 1e-3f);
        EXPECT_NEAR(f.pitch, pose[1], 1e-3f);
    }
}
