/*
 * Feeds the front-face material and each Light's values to OpenGL. initLights numbers the lights
 * and sends position and colours; after that updateLight resends only the position, so colour
 * changes made later do not reach OpenGL through it.
 */
#include "lighting/Light.h"

#include <GL/gl.h>

namespace {

GLenum glLightOf(const Light& light) {
    return static_cast<GLenum>(GL_LIGHT0 + light.lightNumber);
}

void setPosition(const Light& light) {
    // OpenGL transforms this by the modelview matrix current at the call. With w = 0 translation
    // drops out and (2, 2, 3) is a direction; with w = 1 it is a point.
    const float position[4] = {light.position.x, light.position.y, light.position.z,
                               light.positional ? 1.0f : 0.0f};
    glLightfv(glLightOf(light), GL_POSITION, position);
}

} // namespace

void setupMaterial() {
    const float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float specular[4] = {0.9f, 0.9f, 0.9f, 1.0f};
    const float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float shininess = 80.0f;
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_EMISSION, emission);
    glMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
}

void initLight(Light& light) {
    // The reset below would wipe both: the number selects the GL light, and frameTime scales
    // movement.
    const int number = light.lightNumber;
    const float frameTime = light.frameTime;
    light = Light{};
    light.lightNumber = number;
    light.frameTime = frameTime;
    light.position.set(2.0f, 2.0f, 3.0f);

    // Directional after the reset: w = 0.
    setPosition(light);
    const GLenum glLight = glLightOf(light);
    glLightfv(glLight, GL_AMBIENT, light.ambient);
    glLightfv(glLight, GL_DIFFUSE, light.diffuse);
    glLightfv(glLight, GL_SPECULAR, light.specular);
    glEnable(glLight);
}

void initLights(Light* lights, int count) {
    for (int i = 0; i < count; ++i) {
        // Must come first, since initLight keeps this number and picks GL_LIGHT0 + i from it.
        lights[i].lightNumber = i;
        initLight(lights[i]);
    }
    glEnable(GL_LIGHTING);
}

void updateLight(Light& light) {
    light.applyMovement();
    setPosition(light);
}

void togglePositional(Light& light) {
    light.positional = !light.positional;
}
