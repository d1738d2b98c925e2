/*
 * Checks the material and light set-up and the per-frame light update by reading the state back
 * from OpenGL and comparing it with the Light structs. The fixture starts each test from an
 * identity modelview matrix, so positions read back equal world coordinates until a test moves the
 * view. The light tests call initLights first, then change fields or the matrix and call
 * updateLight, which passes the new position on to OpenGL.
 */
#include "lighting/Light.h"

#include "support/GlTest.h"

#include <GL/gl.h>

namespace {

class LightTest : public GlTest {
protected:
    // OpenGL multiplies a light position by the modelview matrix current when it is set. Without
    // the identity here, the expected positions would depend on whatever matrix was left over.
    void SetUp() override {
        GlTest::SetUp();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // The light's position as OpenGL holds it: in eye coordinates.
    static void expectGlPosition(GLenum light, float x, float y, float z, float w) {
        float position[4] = {};
        glGetLightfv(light, GL_POSITION, position);
        EXPECT_FLOAT_EQ(position[0], x);
        EXPECT_FLOAT_EQ(position[1], y);
        EXPECT_FLOAT_EQ(position[2], z);
        EXPECT_FLOAT_EQ(position[3], w);
    }

    static void expectColour(GLenum light, GLenum which, float r, float g, float b, float a) {
        float colour[4] = {};
        glGetLightfv(light, which, colour);
        EXPECT_FLOAT_EQ(colour[0], r);
        EXPECT_FLOAT_EQ(colour[1], g);
        EXPECT_FLOAT_EQ(colour[2], b);
        EXPECT_FLOAT_EQ(colour[3], a);
    }
};

TEST_F(LightTest, MaterialIsWhiteWithASharpHighlight) {
    setupMaterial();
    struct Expected {
        GLenum property;
        float value[4];
    };
    const Expected expected[] = {
        {GL_AMBIENT, {1, 1, 1, 1}},
        {GL_DIFFUSE, {1, 1, 1, 1}},
        {GL_SPECULAR, {0.9f, 0.9f, 0.9f, 1}},
        {GL_EMISSION, {0, 0, 0, 1}},
    };
    for (const Expected& e : expected) {
        float value[4] = {};
        glGetMaterialfv(GL_FRONT, e.property, value);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(value[i], e.value[i]) << e.property << '[' << i << ']';
        }
    }
    float shininess = 0.0f;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 80.0f);
}

TEST_F(LightTest, StartsAsADirectionalLightFromTwoTwoThree) {
    Light lights[LIGHT_COUNT];
    // Fill the fields with values other than the start values, so the checks below show that
    // initLights resets them rather than finding defaults.
    lights[0].position.set(50, 50, 50);
    lights[0].yawRate = 10;
    lights[0].moveX = 3;
    lights[0].positional = true;
    lights[0].frameTime = 0.25f;
    initLights(lights, LIGHT_COUNT);

    const Light& light = lights[0];
    EXPECT_EQ(light.lightNumber, 0);
    EXPECT_FALSE(light.positional);
    EXPECT_FLOAT_EQ(light.position.x, 2);
    EXPECT_FLOAT_EQ(light.position.y, 2);
    EXPECT_FLOAT_EQ(light.position.z, 3);
    EXPECT_EQ(light.yawRate, 0.0f);
    EXPECT_EQ(light.moveX, 0.0f);
    EXPECT_FLOAT_EQ(light.orientation.w, 1.0f);
    // The main loop's frame time is not a start value.
    EXPECT_FLOAT_EQ(light.frameTime, 0.25f);

    // w = 0 because the light starts as directional.
    expectGlPosition(GL_LIGHT0, 2, 2, 3, 0);
    expectColour(GL_LIGHT0, GL_AMBIENT, 0, 0, 0, 1);
    expectColour(GL_LIGHT0, GL_DIFFUSE, 1, 1, 1, 1);
    expectColour(GL_LIGHT0, GL_SPECULAR, 1, 1, 1, 1);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(LightTest, EachLightDrivesTheOpenGlLightOfItsIndex) {
    Light lights[3];
    initLights(lights, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lights[i].lightNumber, i);
        EXPECT_TRUE(glIsEnabled(GLenum(GL_LIGHT0 + i)));
    }
    // The first light past the array must stay off, which is OpenGL's default.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

TEST_F(LightTest, UpdatePlacesThePositionInWorldCoordinates) {
    Light lights[LIGHT_COUNT];
    initLights(lights, LIGHT_COUNT);
    Light& light = lights[0];

    // A view that moves the world 10 to the left: a direction is not moved, a point is.
    glTranslatef(-10, 0, 0);
    // The translation is multiplied by w: with w = 0 it drops out and x stays 2.
    updateLight(light);
    expectGlPosition(GL_LIGHT0, 2, 2, 3, 0);

    togglePositional(light);
    EXPECT_TRUE(light.positional);
    updateLight(light);
    // With w = 1 the translation counts: 2 − 10 = −8.
    expectGlPosition(GL_LIGHT0, -8, 2, 3, 1);

    togglePositional(light);
    EXPECT_FALSE(light.positional);
}

TEST_F(LightTest, MovementGoesAlongTheWorldAxesAndLastsOneUpdate) {
    Light lights[LIGHT_COUNT];
    initLights(lights, LIGHT_COUNT);
    Light& light = lights[0];
    // Each move is a speed multiplied by the frame time: x = 2 + 30 × 0.5 = 17, y = 2 − 4 × 0.5 =
    // 0, z = 3 + 10 × 0.5 = 8.
    light.frameTime = 0.5f;
    light.moveX = 30;
    light.moveY = -4;
    light.moveZ = 10;
    updateLight(light);
    EXPECT_NEAR(light.position.x, 17, 1e-4f);
    EXPECT_NEAR(light.position.y, 0, 1e-4f);
    EXPECT_NEAR(light.position.z, 8, 1e-4f);
    EXPECT_EQ(light.moveX, 0.0f);
    EXPECT_EQ(light.moveY, 0.0f);
    EXPECT_EQ(light.moveZ, 0.0f);
    // Still directional: only the direction it shines from has changed.
    float position[4] = {};
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_NEAR(position[0], 17, 1e-4f);
    EXPECT_NEAR(position[2], 8, 1e-4f);
    EXPECT_EQ(position[3], 0.0f);

    // The frame time is still 0.5, so x stays put only because the first update cleared the moves.
    const Vector moved = light.position;
    updateLight(light);
    EXPECT_EQ(light.position.x, moved.x);
}

} // namespace
