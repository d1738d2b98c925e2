// Cutting the level's triangles by a splitter's plane, the step the BSP build is made of. The
// splitter's plane is its vertex 0 and its face normal.
#pragma once

#include "world/Polygon.h"

enum class SplitResult { AllFront, AllBack, TwoFrontOneBack, OneFrontTwoBack, OneFrontOneBack };

// Classifies the polygon against the splitter's plane and, when out is not null, writes the
// pieces of a cut into out[0..2], which the caller has filled with copies of the polygon.
// When facingDecisions is not null it is increased for every facing decision taken.
SplitResult splitPolygon(const Polygon& polygon, const Polygon& splitter, Polygon* out,
                         int* facingDecisions = nullptr);
