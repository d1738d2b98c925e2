// Fixed OpenGL state and the projection.
#pragma once

#include "render/Frustum.h"

struct World;

// Back-face culling of clockwise faces, black clear colour, depth test, smooth shading and
// normalised normals. Called once by startUp.
void setupGL();

// The viewport and the perspective projection for a client area, out to farDistance; a height
// of 0 counts as 1. Leaves the modelview matrix current and set to the identity.
void resizeView(int width, int height, double farDistance = FAR_DISTANCE);

// How far a level file's view must reach to take in the whole level from anywhere in it: the
// diagonal of the world's scene box and a margin.
double levelFarDistance(const World& world);

// The frustum's far distance, the one the portal walk clips at, becomes farDistance, and the
// projection of the current viewport reaches it.
void reachFarDistance(Frustum& frustum, double farDistance);
