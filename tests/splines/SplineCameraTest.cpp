#include "splines/SplineCamera.h"
#include "objects/Object.h"
#include "splines/SplineCurve.h"
#include "support/GlTest.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

const Vector LIGHT(2, 2, 3);

// A spline of order 2 (straight segments) from 1000 to 11000 ms through the given points.
Spline& addSpline(SplineState& state, std::initializer_list<Vector> points, bool loop = false) {
    Spline& spline = createSpline(state, state.splineCount);
    spline.order = 2;
    spline.lastIndex = static_cast<int>(points.size()) - 1;
    int j = 0;
    for (const Vector& p : points) {
        spline.controlPoints[j++] = p;
    }
    spline.startTime = spline.windowStart = 1000;
    spline.endTime = spline.windowEnd = 11000;
    spline.loop = loop;
    state.splineCount += 1;
    state.cameraSpline = state.splineCount - 1;
    return spline;
}

float length(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

void expectNear(const Vector& v, const Vector& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// The camera at eye looks at target: a unit orientation whose view direction (−z axis) points
// at the target with its up axis above the horizon, and whose view, as applyView loads it, is
// the matrix gluLookAt makes for the same eye and target.
void expectLooksAt(Camera& camera, const Vector& eye, const Vector& target) {
    expectNear(camera.position, eye);
    EXPECT_NEAR(length(camera.orientation), 1.0f, 1e-5f);
    expectNear(camera.zAxis() * -1.0f, normalized(target - eye));
    EXPECT_GT(camera.yAxis().y, 0.0f);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    float expected[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, expected);
    camera.applyView();
    float actual[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, actual);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-3f * std::max(1.0f, std::fabs(expected[i])))
            << "element " << i;
    }
}

using SplineCameraTest = GlTest;

TEST_F(SplineCameraTest, OneSplineRidesItAndLooksAtTheLight) {
    SplineState state;
    addSpline(state, {{-40, 0, 20}, {0, 0, 20}, {-20, 5, -20}});
    state.lookAtSpline = 0;
    Camera camera;

    // Halfway through the run: u = 1, the second control point.
    rideSplines(state, CameraMode::Spline, 6000, LIGHT, camera);
    expectLooksAt(camera, {0, 0, 20}, LIGHT);

    rideSplines(state, CameraMode::Spline, 3500, LIGHT, camera);
    expectLooksAt(camera, {-20, 0, 20}, LIGHT);
}

TEST_F(SplineCameraTest, TwoSplinesRideTheLastAndLookAtTheFirst) {
    SplineState state;
    addSpline(state, {{0, -5, -30}, {100, 0, 0}, {110, 0, 120}});
    addSpline(state, {{-60, 0, 0}, {60, 5, 0}, {110, 0, 60}});
    state.lookAtSpline = 0;
    Camera camera;

    for (const float elapsed : {0.0f, 2000.0f, 6000.0f, 9000.0f, 20000.0f}) {
        SCOPED_TRACE(elapsed);
        // Neither spline loops, so evaluating them here leaves the ride the same.
        const Vector eye = splinePosition(*state.splines.find(1), elapsed);
        const Vector target = splinePosition(*state.splines.find(0), elapsed);
        rideSplines(state, CameraMode::Spline, elapsed, LIGHT, camera);
        expectLooksAt(camera, eye, target);
    }
}

TEST_F(SplineCameraTest, EverySplineIsEvaluatedEachFrame) {
    SplineState state;
    Spline& lookAt = addSpline(state, {{0, 0, 0}, {10, 0, 0}}, true);
    Spline& middle = addSpline(state, {{0, 0, 0}, {0, 10, 0}}, true);
    addSpline(state, {{0, 0, 20}, {0, 0, 40}}, true);
    state.lookAtSpline = 0;
    Camera camera;

    rideSplines(state, CameraMode::Spline, 12000, LIGHT, camera);
    // Each looping window, the unused middle spline's too, has moved on by a whole run.
    EXPECT_EQ(middle.windowStart, 12000.0f);
    EXPECT_EQ(middle.windowEnd, 22000.0f);
    EXPECT_EQ(lookAt.windowStart, 12000.0f);
    expectNear(camera.position, {0, 0, 40});
}

TEST_F(SplineCameraTest, OtherModesAndNoSplinesLeaveTheCameraAlone) {
    SplineState state;
    Camera camera;
    camera.position.set(5, 6, 7);
    camera.orientation.set(0, 0.6f, 0, 0.8f);

    rideSplines(state, CameraMode::Spline, 5000, LIGHT, camera);
    addSpline(state, {{-40, 0, 20}, {0, 0, 20}}, true);
    for (const int mode : {0, 1, 3}) {
        rideSplines(state, static_cast<CameraMode>(mode), 5000, LIGHT, camera);
    }
    expectNear(camera.position, {5, 6, 7});
    EXPECT_EQ(camera.orientation.y, 0.6f);
    EXPECT_EQ(camera.orientation.w, 0.8f);
    // Nothing evaluated: the looping window has not moved although its run is over.
    EXPECT_EQ(state.splines.find(0)->windowStart, 1000.0f);
    rideSplines(state, CameraMode::Spline, 50000, LIGHT, camera);
    EXPECT_EQ(state.splines.find(0)->windowStart, 50000.0f);
}

TEST_F(SplineCameraTest, LeavesMatrixModeAndModelviewAsTheyWere) {
    SplineState state;
    addSpline(state, {{-40, 0, 20}, {0, 0, 20}});
    Camera camera;

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glMatrixMode(GL_PROJECTION);
    rideSplines(state, CameraMode::Spline, 6000, LIGHT, camera);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(modelview[12], 1.0f);
    EXPECT_EQ(modelview[13], 2.0f);
    EXPECT_EQ(modelview[14], 3.0f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

bool finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST_F(SplineCameraTest, TargetOnTheCameraKeepsItsOrientation) {
    SplineState state;
    addSpline(state, {{2, 2, 3}, {2, 2, 3}});
    Camera camera;
    camera.orientation.set(0, 0.6f, 0, 0.8f);

    rideSplines(state, CameraMode::Spline, 6000, LIGHT, camera);
    expectNear(camera.position, LIGHT);
    ASSERT_TRUE(finite(camera.orientation));
    EXPECT_EQ(camera.orientation.y, 0.6f);
    EXPECT_EQ(camera.orientation.w, 0.8f);
}

TEST_F(SplineCameraTest, TargetStraightAboveOrBelowGivesAUnitOrientation) {
    struct Case {
        Vector target;
        Quaternion before;
    };
    const Case cases[] = {
        // Level camera: its own up axis is vertical too, so its back axis becomes the up.
        {{0, 30, 0}, Quaternion()},
        {{0, -30, 0}, Quaternion()},
        // A camera already tilted: its own up axis lies across the vertical view direction.
        {{0, 30, 0}, Quaternion(0.38268343f, 0, 0, 0.92387953f)},
        // Nearly straight above: the world's up still works, just.
        {{0.01f, 30, 0}, Quaternion()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target.x << " " << c.target.y);
        SplineState state;
        addSpline(state, {{0, 0, 0}, {0, 0, 0}});
        addSpline(state, {c.target, c.target});
        // The first spline is the camera's; the light is not used.
        state.cameraSpline = 0;
        state.lookAtSpline = 1;
        Camera camera;
        camera.orientation = c.before;

        rideSplines(state, CameraMode::Spline, 6000, LIGHT, camera);
        ASSERT_TRUE(finite(camera.orientation));
        EXPECT_NEAR(length(camera.orientation), 1.0f, 1e-4f);
        expectNear(camera.zAxis() * -1.0f, normalized(c.target), 1e-3f);
    }
}

} // namespace
