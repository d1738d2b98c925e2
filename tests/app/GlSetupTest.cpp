/*
 * Reads back from a GL context the fixed state that setupGL makes, and the viewport and matrices
 * that resizeView makes for a given window size.
 */
#include "app/GlSetup.h"
#include "support/GlTest.h"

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
    // Starts at ones so that a query that wrote nothing would fail; the sum is 0 only if all four
    // components are.
    float clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
}

TEST_F(GlSetup, ResizeFitsViewportAndProjectionAndZeroHeightCountsAsOne) {
    struct Case {
        int width, height, viewportHeight;
    };
    // The cotangent of half the 45 degree vertical view angle, about 2.414; at 640 × 480 the
    // horizontal term is that over 4/3, about 1.811.
    const double f = 1.0 / std::tan(22.5 * 3.14159265358979 / 180.0);
    for (const Case& c : {Case{640, 480, 480}, Case{640, 0, 1}}) {
        // Leaves another matrix mode current, so that ending in GL_MODELVIEW must be the work of
        // resizeView.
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
        // An identity matrix has four ones on its diagonal.
        EXPECT_EQ(modelview[0] + modelview[5] + modelview[10] + modelview[15], 4.0f);
    }
}

} // namespace
