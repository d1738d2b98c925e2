// What the camera collides with in a level file: a copy of every triangle of the level's leaves
// with its box, and the ones near one frame's step.
#pragma once

#include "math/Vector.h"
#include "world/Polygon.h"

#include <vector>

struct Program;

// Copies every leaf's triangles into the program's collision list, with their boxes.
void collectCollisionPolygons(Program& program);

// The level file's triangles the camera sphere can touch on its way from one point to another:
// those whose boxes come within reach of the step's start. The sphere's passes slide no farther
// than the step is long, so testing these gives what testing them all would.
const std::vector<Polygon>& polygonsNear(Program& program, const Vector& from, const Vector& to);
