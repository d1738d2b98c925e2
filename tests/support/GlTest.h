// Fixture for tests that draw: a fresh 256 × 256 software GL context for every test.
#pragma once

#include "platform/osmesa/OsMesaContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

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

// Leaf id → pixels of it in an id picture whose leaves are drawn in (id & 255, id >> 8, 255).
inline std::map<int, int> leafPixelCounts(const std::vector<std::uint8_t>& pixels) {
    std::map<int, int> seen;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        if (pixels[i + 2] == 255) {
            ++seen[pixels[i] | pixels[i + 1] << 8];
        }
    }
    return seen;
}
