// The leak's point file: <name>.pts beside the level <name>.map, the line from the leaking entity
// to the outside as level editors load it to show where the level is open, one "x y z" point a
// line in map coordinates.
#pragma once

#include "level/LevelCompiler.h"
#include "level/MapFile.h"

#include <optional>
#include <string>
#include <vector>

// Editors draw the file as a line through its points: this close, a step along it never jumps a
// brush's thickness unseen.
inline constexpr double POINT_FILE_SPACING = 8.0;

// <name>.pts for <name>.map (or for a file without an extension).
std::string pointFilePath(const std::string& mapPath);

// Every point of the path, with points between them so that no two in a row are more than
// POINT_FILE_SPACING apart: the first at the entity, the last outside.
std::vector<Vector3d> pointFilePoints(const std::vector<Vector3d>& path);

// The file's text: one point a line, numbers to a thousandth as the C locale writes them.
std::string pointFileText(const std::vector<Vector3d>& points);

// Writes the point file of a level that leaks, or removes the one a level left behind when it
// leaked and is sealed now. A file that cannot be written or removed is a warning in messages:
// the level plays all the same.
void writePointFile(const std::string& mapPath, const std::optional<LevelLeak>& leak,
                    std::vector<MapMessage>& messages);
