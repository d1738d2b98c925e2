// The built-in level: two rooms, a corridor and a passage under a pitched roof, as a table of 37
// corner positions and a fixed list of 58 textured triangles. The polygon order is part of the
// level: the BSP builder breaks ties by it, so the tree and the leaf numbering follow from it.
#pragma once

#include "world/Polygon.h"

inline constexpr int LEVEL_VERTEX_COUNT = 37;
inline constexpr int LEVEL_POLYGON_COUNT = 58;

// Texture table entries the level uses.
inline constexpr int FLOOR_TEXTURE = 0;
inline constexpr int ROOF_TEXTURE = 1;
inline constexpr int WALL_TEXTURE = 2;
inline constexpr int TILE_TEXTURE = 3;
inline constexpr int LEVEL_TEXTURE_COUNT = 4;

// Writes the 37 corner positions; nothing else of the records is touched.
void buildVertexTable(Vertex* vertices);

// Fills the 58 polygons from the vertex table (which it builds first). textureNames[k] is the
// OpenGL name of texture table entry k, for the first LEVEL_TEXTURE_COUNT entries.
void buildLevel(Polygon* polygons, const unsigned int* textureNames, Vertex* vertices);

// The bounding box of every vertex position of the polygons.
void computeSceneBox(const Polygon* polygons, int count, Vector& sceneMin, Vector& sceneMax);
