// Fixture for tests that draw: a fresh 256 × 256 software GL context for every test.
#pragma once

#include "platform/osmesa/OsMesaContext.h"

#include <gtest/gtest.h>

class GlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl.create(256, 256)) << "no OSMesa context"; }
    void TearDown() override { gl.destroy(); }

    OsMesaContext gl;
};
