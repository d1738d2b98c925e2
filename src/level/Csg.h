// CSG of the brushes: the parts of every side that lie inside another solid brush of the same
// group are cut away, so that only the surface of the union is left.
#pragma once

#include "level/Brushes.h"

#include <vector>

// A piece of a brush side that is left after CSG.
struct LevelFace {
    Winding winding;
    int plane = 0;
    int brush = 0;
    int side = 0;
};

// The faces left of every brush side, in brush and side order. Where sides of two brushes lie
// in one plane facing the same way the earlier brush keeps its face; where they face each other
// both go.
std::vector<LevelFace> csgFaces(const LevelBrushes& brushes);
