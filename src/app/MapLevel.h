// A level file in place of the built-in level: start-up compiles it through the level library
// into the program's world, gives the camera its start and hands the triangles to the camera's
// collision list (LevelCollision.h). Its faces are drawn with the images LevelSurfaces.h chooses
// by their texture names and with the lightmaps of its own lights (MapLighting.h).
#pragma once

struct Program;

// Reads and compiles program.mapPath into program.world, after the texture table has loaded.
// False, after one "Error" box with the file's messages, when the file cannot be read or its
// level has no face to draw, or with the reason when the folder --textures names cannot be read.
bool loadMapLevel(Program& program);

// The box M shows, once, when a level file has no spline file of its own.
inline constexpr const char* NO_SPLINES_TEXT =
    "This level has no spline file of its own: the camera stays free.";
inline constexpr const char* NO_SPLINES_CAPTION = "Spline Camera";
