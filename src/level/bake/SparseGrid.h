// Light that changes slowly across a face (the sky dome's, bounced light) is worked out at every
// step-th lumel along each side of the face's grid, and at the last, and the lumels between take
// it from the four around them.
#pragma once

#include "level/bake/Lightmaps.h"

#include <vector>

class SparseGrid {
public:
    // Step 1 gathers at every lumel. A side no longer than the step gathers at its middle.
    SparseGrid(const FaceLightmap& grid, int step);

    // The gathering lumels, row by row.
    size_t size() const { return columns.size() * rows.size(); }
    // The index among the face's lumels of gathering lumel g.
    size_t lumel(size_t g) const;
    // Every lumel's value, bilinear between the gathering lumels' (one per gathering lumel).
    void spread(const std::vector<Vector3d>& gathered, std::vector<Vector3d>& lumels) const;

private:
    int width = 0;
    int height = 0;
    std::vector<int> columns;
    std::vector<int> rows;
};
