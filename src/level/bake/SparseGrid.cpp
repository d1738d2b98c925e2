/*
 * Picks the lumels of a face's grid at which slowly changing light is gathered, and fills in the
 * rest. The constructor chooses columns and rows separately, and the gathering lumels are their
 * crossings. A caller loops g below size(), gathers at lumel(g) and passes the results in that
 * same order to spread.
 */
#include "level/bake/SparseGrid.h"

#include <algorithm>

namespace {

// Step must be at least 1, or the loop would not advance. The last lumel is added apart, so the
// final gap may be shorter: 6 lumels at step 2 give 0, 2, 4, 5.
std::vector<int> gatheringLumels(int count, int step) {
    if (count <= step) {
        return {count / 2};
    }
    std::vector<int> lumels;
    for (int i = 0; i < count - 1; i += step) {
        lumels.push_back(i);
    }
    lumels.push_back(count - 1);
    return lumels;
}

// Where a lumel lies between the gathering ones: the one before it and the share of the next.
void between(const std::vector<int>& gathering, int i, size_t& before, double& share) {
    // For 0, 2, 4, 5 and i = 3 this stops at entry 1 with share 0.5.
    before = 0;
    while (before + 1 < gathering.size() && gathering[before + 1] <= i) {
        before += 1;
    }
    share = before + 1 < gathering.size() ? static_cast<double>(i - gathering[before]) /
                                                (gathering[before + 1] - gathering[before])
                                          : 0.0;
}

} // namespace

SparseGrid::SparseGrid(const FaceLightmap& grid, int step)
    : width(grid.width), height(grid.height), columns(gatheringLumels(grid.width, step)),
      rows(gatheringLumels(grid.height, step)) {}

size_t SparseGrid::lumel(size_t g) const {
    const int row = rows[g / columns.size()];
    const int column = columns[g % columns.size()];
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
}

void SparseGrid::spread(const std::vector<Vector3d>& gathered,
                        std::vector<Vector3d>& lumels) const {
    // At the last row or column r + 1 or c + 1 runs past the end; its weight is 0 there, but the
    // read must still stay inside gathered.
    const auto at = [&](size_t row, size_t column) {
        return gathered[std::min(row, rows.size() - 1) * columns.size() +
                        std::min(column, columns.size() - 1)];
    };
    for (int j = 0; j < height; ++j) {
        size_t r = 0;
        double down = 0.0;
        between(rows, j, r, down);
        for (int i = 0; i < width; ++i) {
            size_t c = 0;
            double across = 0.0;
            between(columns, i, c, across);
            lumels[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] =
                (at(r, c) * (1.0 - across) + at(r, c + 1) * across) * (1.0 - down) +
                (at(r + 1, c) * (1.0 - across) + at(r + 1, c + 1) * across) * down;
        }
    }
}
