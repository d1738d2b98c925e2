// The movable OpenGL light: an Object the keypad steers, handed to OpenGL's fixed-function
// lighting every frame, either as a direction or as a point. Also the fixed front-face material
// start-up sets for everything lit.
#pragma once

#include "objects/Object.h"

// Index of the last light in the program's lights array: there is one light, GL_LIGHT0.
inline constexpr int lastLightIndex = 0;
inline constexpr int LIGHT_COUNT = lastLightIndex + 1;

struct Light : Object {
    // Drives GL_LIGHT0 + lightNumber (0 to 7).
    int lightNumber = 0;
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // false: a directional light shining from the direction of position; true: a point light
    // at position.
    bool positional = false;
};

// The front-face material: white ambient and diffuse, specular 0.9, no emission, shininess 80.
// The drawers replace ambient and diffuse while they draw; the rest stays.
void setupMaterial();

// Resets the light to its start values (directional from (2, 2, 3), identity orientation, no
// rates or requests, black ambient, white diffuse and specular), hands them to its OpenGL light
// and enables that light. lightNumber is kept.
void initLight(Light& light);

// Numbers lights[0..count) by their index, initialises each and enables GL_LIGHTING.
void initLights(Light* lights, int count);

// Once a frame, after the camera's view is loaded: moves the light by its pending requests and
// sets its OpenGL position, which the current modelview matrix places in world coordinates.
void updateLight(Light& light);

// Keypad 5: switches between directional and positional from the next updateLight on.
void togglePositional(Light& light);
