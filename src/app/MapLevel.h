// A level file in place of the built-in level: start-up compiles it through the level library
// into the program's world, gives the camera its start and keeps the triangles the camera
// collides with. Its faces are drawn without lightmaps, with the built-in images chosen by the
// faces' orientation.
#pragma once

#include "math/Vector.h"
#include "world/Polygon.h"

#include <vector>

struct Program;

// Reads and compiles program.mapPath into program.world, after the texture table has loaded.
// False, after one "Error" box with the file's messages, when the file cannot be read or its
// level has no face to draw.
bool loadMapLevel(Program& program);

// The level file's triangles the camera sphere can touch on its way from one point to another:
// those whose boxes come within reach of the step's start. The sphere's passes slide no farther
// than the step is long, so testing these gives what testing them all would.
const std::vector<Polygon>& polygonsNear(Program& program, const Vector& from, const Vector& to);

// The box M shows, once, when a level file has no spline file of its own.
inline constexpr const char* NO_SPLINES_TEXT =
    "This level has no spline file of its own: the camera stays free.";
inline constexpr const char* NO_SPLINES_CAPTION = "Spline Camera";
