// Fixture for tests that draw: a fresh 256 × 256 software GL context for every test.
#pragma once

#include "platform/osmesa/OsMesaContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

class GlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.create(256, 256)) << "no OSMesa context"; }
    void TearDown() override { gl.destroy(); }

    OsMesaContext gl;
};

// The state of an id picture: every triangle drawn in exactly its colour (no lighting, texturing,
// dithering or blending), the nearest one winning through the depth test.
inline void flatColourState() {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DITHER);
    glDisable(GL_BLEND);
    glShadeModel(GL_FLAT);
    glEnable(GL_DEPTH_TEST);
}
