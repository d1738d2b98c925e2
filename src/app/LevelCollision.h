// What the camera collides with: the built-in level's polygons, or a level file's collision
// triangles through the collision tree built over them at load, which walk mode's body collides
// with too.
#pragma once

#include "math/Vector.h"

struct MapWorld;
struct Program;

// Builds the program's collision tree over the level file's collision triangles.
void collectCollisionPolygons(Program& program, const MapWorld& map);

// The camera's step from previousPosition to position against the level, position corrected
// in place: in a level file only the triangles near the step are tested, with the result
// testing them all would give.
void collideWithLevel(Program& program, Vector previousPosition, Vector& position);

// Walk mode's body set down at the current camera's eye: when F4 starts walking, and after
// Space or a pose puts the eye elsewhere.
void startWalkingInLevel(Program& program);

// One frame of walk mode for the current camera.
void walkInLevel(Program& program);
