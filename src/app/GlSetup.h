// Fixed OpenGL state and the projection.
#pragma once

// Vertical field of view in degrees and the near and far clipping distances of the projection.
inline constexpr double FIELD_OF_VIEW = 45.0;
inline constexpr double NEAR_DISTANCE = 0.8;
inline constexpr double FAR_DISTANCE = 500.0;

// Back-face culling of clockwise faces, black clear colour, depth test, smooth shading and
// normalised normals. Called once by startUp.
void setupGL();

// The viewport and the perspective projection for a client area; a height of 0 counts as 1.
// Leaves the modelview matrix current and set to the identity.
void resizeView(int width, int height);
