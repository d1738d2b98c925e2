// Closing the cracks between a level's drawn faces. Cutting by brushes and by the tree leaves a
// face's corner in the middle of a neighbour's edge (a T-junction); the rasteriser then draws
// the two sides of that edge along slightly different lines and leaves pixels between them
// uncovered. Giving the neighbour's edge that corner as a point of its own makes both faces
// share every vertex along the seam.
#pragma once

#include "level/LevelCompiler.h"

#include <vector>

// Corners of other faces closer than this to an edge or to each other (map units) lie on it, or
// are one.
inline constexpr double EDGE_CORNER_EPSILON = ON_EPSILON;

// Makes the corners of the leaves' faces that lie closer than the epsilon one point (faces
// left with fewer than three corners go), then adds to each edge of every face, in order along
// it, the corners of all the leaves' faces that lie on it between its ends, at the corners' own
// coordinates. Without the first step a corner a little off a seam would be added to the edge
// on one side of it and not to the one on the other, and open a crack between them.
void addEdgeCorners(std::vector<CompiledLeaf>& leaves);
