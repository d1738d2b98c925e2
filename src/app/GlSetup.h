// Fixed OpenGL state and the projection.
#pragma once

// Back-face culling of clockwise faces, black clear colour, depth test, smooth shading and
// normalised normals. Called once by startUp.
void setupGL();

// The viewport and the perspective projection for a client area; a height of 0 counts as 1.
// Leaves the modelview matrix current and set to the identity.
void resizeView(int width, int height);
