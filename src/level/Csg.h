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

// What the faces are for. The tree is built from the surface of the solid whole, detail brushes
// cutting the faces they cover as the rest of the level does; the faces drawn keep what the
// detail brushes cover, which shows where a side of theirs is not drawn.
enum class CsgUse { Tree, Drawing };

// The faces left of every brush side, in brush and side order. Where sides of two brushes lie
// in one plane facing the same way the earlier brush keeps its face (for drawing, a detail
// brush's side gives way to any other); where they face each other both go.
std::vector<LevelFace> csgFaces(const LevelBrushes& brushes, CsgUse use = CsgUse::Drawing);
