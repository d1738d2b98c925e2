/*
 * Reads OpenGL state back from a live context after each set-up call, so the checks rest on what
 * GL holds and not on which calls were made. The expected matrix entries are worked out here from
 * a 45 degree vertical field of view, a near distance of 0.8 and the far distance in use. The
 * level file test sizes the view before it lengthens the far distance, because the second step has
 * to keep the viewport and aspect that the first one set.
 */
#include "app/GlSetup.h"
#include "support/GlTest.h"
#include "world/World.h"

#include <GL/gl.h>

#include <cmath>

namespace {

class GlSetup : public GlTest {};

TEST_F(GlSetup, FixedStateForTheWholeRun) {
    setupGL();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    GLint value = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CCW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    // Starts at ones so that a query that wrote nothing would sum to 4 and fail.
    float clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
}

TEST_F(GlSetup, ResizeFitsViewportAndProjectionAndZeroHeightCountsAsOne) {
    struct Case {
        int width, height, viewportHeight;
    };
    // The cotangent of half the field of view, about 2.414, is the vertical scale; the horizontal
    // one is that over the aspect, so 640 × 480 gives about 1.811.
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    for (const Case& c : {Case{640, 480, 480}, Case{640, 0, 1}}) {
        // Makes another matrix stack current, so the modelview check below holds only if
        // resizeView selects that mode itself.
        glMatrixMode(GL_TEXTURE);
        resizeView(c.width, c.height);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.viewportHeight);
        float projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        const double aspect = static_cast<double>(c.width) / c.viewportHeight;
        EXPECT_NEAR(projection[0], f / aspect, 1e-5);
        EXPECT_NEAR(projection[5], f, 1e-5);
        // Near 0.8 and far 500.
        EXPECT_NEAR(projection[10], -(500.0 + 0.8) / (500.0 - 0.8), 1e-5);
        EXPECT_NEAR(projection[14], -2.0 * 500.0 * 0.8 / (500.0 - 0.8), 1e-5);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        float modelview[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        // An identity matrix has four ones on its diagonal, hence the sum of 4.
        EXPECT_EQ(modelview[0] + modelview[5] + modelview[10] + modelview[15], 4.0f);
    }
}

// A level file's view reaches across its scene box: the diagonal and a margin, the viewport
// kept, and the frustum's far distance (the portal walk's) the projection's.
TEST_F(GlSetup, ALevelFilesFarPlaneReachesAcrossItsSceneBox) {
    World world;
    world.sceneMin = Vector(-100, -20, -300);
    world.sceneMax = Vector(500, 80, 500);
    // The box measures 600 × 100 × 800, so the diagonal is about 1005 and the margin must keep the
    // far distance below about 1069.
    const double diagonal = std::sqrt(600.0 * 600.0 + 100.0 * 100.0 + 800.0 * 800.0);
    const double farDistance = levelFarDistance(world);
    EXPECT_GT(farDistance, diagonal);
    EXPECT_LT(farDistance, diagonal + 64.0);

    resizeView(320, 200);
    Frustum frustum;
    EXPECT_EQ(frustum.farDistance, FAR_DISTANCE);
    reachFarDistance(frustum, farDistance);
    EXPECT_EQ(frustum.farDistance, farDistance);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 200);
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    EXPECT_NEAR(projection[0], f / 1.6, 1e-5);
    EXPECT_NEAR(projection[10], -(farDistance + 0.8) / (farDistance - 0.8), 1e-5);
    EXPECT_NEAR(projection[14], -2.0 * farDistance * 0.8 / (farDistance - 0.8), 1e-4);
}

} // namespace
