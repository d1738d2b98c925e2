/*
 * Checks the six clipping planes that updateFrustum derives from the current OpenGL matrices, and
 * the point and box tests built on them. The normals point inwards, so a positive distance means
 * the inner side of a plane. The tests assume a near plane at 0.8, a far plane at 500 and a
 * vertical half angle of 22.5°. The view size and the camera have to be set before the planes are
 * taken, since updateFrustum is given neither.
 */
#include "render/Frustum.h"

#include "RenderScene.h"
#include "support/GlTest.h"

#include <cmath>

namespace {

class FrustumTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A square view makes the horizontal and vertical half angles equal, as the expected side
        // planes require.
        resizeView(256, 256);
    }

    // Loads the camera's view first, because updateFrustum reads whatever matrices are current.
    // The result is a copy of the planes and does not follow later changes of camera or window.
    // applyView is called on a copy, as the camera passed in is const.
    Frustum frustumFor(const Camera& camera) {
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        return frustum;
    }
};

// The plane a·x + b·y + c·z + d = 0.
void expectPlane(const Plane& plane, float a, float b, float c, float d) {
    EXPECT_NEAR(plane.normal.x, a, 1e-5f);
    EXPECT_NEAR(plane.normal.y, b, 1e-5f);
    EXPECT_NEAR(plane.normal.z, c, 1e-5f);
    // A plane is stored as a normal and a point on it, so d is -(normal · point). The tolerance
    // grows with d, from 0.001 for small values to 0.5 at 500, to allow for float rounding.
    EXPECT_NEAR(-dotProduct(plane.normal, plane.point), d, 1e-3f * std::fmax(1.0f, std::fabs(d)));
}

TEST_F(FrustumTest, StartsAllZero) {
    const Frustum frustum;
    for (const Plane& plane : frustum.planes) {
        EXPECT_EQ(plane.normal.x, 0.0f);
        EXPECT_EQ(plane.normal.y, 0.0f);
        EXPECT_EQ(plane.normal.z, 0.0f);
        EXPECT_EQ(plane.point.x, 0.0f);
        EXPECT_EQ(plane.point.y, 0.0f);
        EXPECT_EQ(plane.point.z, 0.0f);
    }
}

TEST_F(FrustumTest, IdentityViewLooksDownMinusZ) {
    Frustum frustum;
    updateFrustum(frustum);
    // The equation -z - 0.8 = 0 puts the plane at z = -0.8, with larger depths on its inner side.
    // For the far plane, z + 500 = 0 puts it at z = -500.
    expectPlane(frustum.planes[FRUSTUM_NEAR], 0, 0, -1, -0.8f);
    expectPlane(frustum.planes[FRUSTUM_FAR], 0, 0, 1, 500);

    // The side planes lean out by the half angle of 22.5° (square window) and face inwards.
    const float s = std::sin(22.5f * degToRad);
    const float c = std::cos(22.5f * degToRad);
    expectPlane(frustum.planes[FRUSTUM_RIGHT], -c, 0, -s, 0);
    expectPlane(frustum.planes[FRUSTUM_LEFT], c, 0, -s, 0);
    expectPlane(frustum.planes[FRUSTUM_BOTTOM], 0, c, -s, 0);
    expectPlane(frustum.planes[FRUSTUM_TOP], 0, -c, -s, 0);
    for (const Plane& plane : frustum.planes) {
        EXPECT_NEAR(dotProduct(plane.normal, plane.normal), 1.0f, 1e-5f);
    }
}

TEST_F(FrustumTest, EyeLiesOnTheSidePlanesInsideFarOutsideNear) {
    const Camera camera = cameraAt({30, -4, 12}, 70, 20);
    const Frustum frustum = frustumFor(camera);
    // The side planes meet in the eye, so its distance to each is 0. The loop relies on their
    // indices being consecutive from FRUSTUM_RIGHT to FRUSTUM_TOP.
    for (int k = FRUSTUM_RIGHT; k <= FRUSTUM_TOP; ++k) {
        EXPECT_NEAR(planeDistance(frustum.planes[k], camera.position), 0.0f, 1e-3f) << k;
    }
    EXPECT_NEAR(planeDistance(frustum.planes[FRUSTUM_FAR], camera.position), 500.0f, 0.05f);
    // The eye lies 0.8 behind the near plane, which alone makes it count as outside.
    EXPECT_NEAR(planeDistance(frustum.planes[FRUSTUM_NEAR], camera.position), -0.8f, 1e-3f);
    EXPECT_FALSE(pointInFrustum(frustum, camera.position));
}

TEST_F(FrustumTest, PointsAheadInsideBehindAndBeyondOutside) {
    const Camera camera = cameraAt({10, 0, -20}, 90);
    const Vector ahead = viewDirection(camera);
    // The sideways and upward offsets below are fixed vectors that fit only a view along +x, so
    // the test stops if yaw 90 means another direction.
    ASSERT_NEAR(ahead.x, 1.0f, 1e-5f);
    const Frustum frustum = frustumFor(camera);
    const Vector right(0, 0, 1);
    const Vector up(0, 1, 0);

    struct Case {
        Vector offset;
        bool inside;
    };
    const Case cases[] = {
        {ahead * 10, true},
        {ahead * 499, true},
        {ahead * 501, false},
        {ahead * 0.5f, false}, // before the near plane
        {ahead * -10, false},
        {ahead * 100 + right * 40, true},  // tan 21.8° < tan 22.5°
        {ahead * 100 + right * 42, false}, // tan 22.8°
        {ahead * 100 - right * 42, false},
        {ahead * 100 + up * 40, true},
        {ahead * 100 - up * 42, false},
    };
    for (const Case& c : cases) {
        const Vector p = camera.position + c.offset;
        EXPECT_EQ(pointInFrustum(frustum, p), c.inside) << p.x << ", " << p.y << ", " << p.z;
    }
}

TEST_F(FrustumTest, BoxesOutsideOnePlaneAreRejected) {
    const Camera camera = cameraAt({0, 0, 0}, 0);
    const Frustum frustum = frustumFor(camera);
    // Straddling the near plane, wholly inside, wholly behind, beyond the far plane, off to the
    // side, and a box around the eye.
    EXPECT_TRUE(boxInFrustum(frustum, {-1, -1, -2}, {1, 1, 0.5f}));
    EXPECT_TRUE(boxInFrustum(frustum, {-1, -1, -20}, {1, 1, -10}));
    EXPECT_FALSE(boxInFrustum(frustum, {-1, -1, 1}, {1, 1, 5}));
    EXPECT_FALSE(boxInFrustum(frustum, {-1, -1, -600}, {1, 1, -501}));
    // At a depth of 20 the view reaches only 20 × tan 22.5° ≈ 8.3 to the side, while this box
    // starts at x = 50.
    EXPECT_FALSE(boxInFrustum(frustum, {50, -1, -20}, {60, 1, -10}));
    EXPECT_TRUE(boxInFrustum(frustum, {-5, -5, -5}, {5, 5, 5}));
}

TEST_F(FrustumTest, AWiderWindowWidensOnlyTheSidePlanes) {
    const Camera camera = cameraAt({0, 0, 0}, 0);
    const Frustum square = frustumFor(camera);
    // Doubling the width doubles the tangent of the horizontal half angle, from 0.414 to 0.828, or
    // 39.6°. The point below has 40 / 60 ≈ 0.667, between the two.
    resizeView(512, 256);
    const Frustum wide = frustumFor(camera);

    // 40 units right at 60 ahead: outside a square window's 22.5°, inside the wide one's 39.6°.
    const Vector p(40, 0, -60);
    EXPECT_FALSE(pointInFrustum(square, p));
    EXPECT_TRUE(pointInFrustum(wide, p));
    const float s = std::sin(std::atan(2.0f * std::tan(22.5f * degToRad)));
    const float c = std::cos(std::atan(2.0f * std::tan(22.5f * degToRad)));
    expectPlane(wide.planes[FRUSTUM_RIGHT], -c, 0, -s, 0);
    expectPlane(wide.planes[FRUSTUM_LEFT], c, 0, -s, 0);
    // The other four planes must keep their directions, since the vertical angle does not depend
    // on the width.
    for (int k : {FRUSTUM_BOTTOM, FRUSTUM_TOP, FRUSTUM_FAR, FRUSTUM_NEAR}) {
        EXPECT_NEAR(wide.planes[k].normal.x, square.planes[k].normal.x, 1e-5f) << k;
        EXPECT_NEAR(wide.planes[k].normal.y, square.planes[k].normal.y, 1e-5f) << k;
        EXPECT_NEAR(wide.planes[k].normal.z, square.planes[k].normal.z, 1e-5f) << k;
    }
}

TEST_F(FrustumTest, ChangesNoGlState) {
    // Starting in projection mode exposes an update that switches to another matrix mode and does
    // not switch back.
    glMatrixMode(GL_PROJECTION);
    Frustum frustum;
    updateFrustum(frustum);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
