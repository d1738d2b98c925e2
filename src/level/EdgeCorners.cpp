#include "level/EdgeCorners.h"

#include "level/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// Side of the cubes the corners are sorted into, in map units: about a short edge, so that a
// cube holds few corners and a long edge crosses few cubes per unit of length.
constexpr double CELL = 64.0;
// Cube coordinates are packed 21 bits each, offset to be positive.
constexpr std::int64_t CELL_OFFSET = 1 << 20;

std::int64_t cellOf(double coordinate) {
    return static_cast<std::int64_t>(std::floor(coordinate / CELL));
}

std::uint64_t cellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
    const auto packed = [](std::int64_t c) {
        return static_cast<std::uint64_t>((c + CELL_OFFSET) & 0x1FFFFF);
    };
    return packed(x) << 42 | packed(y) << 21 | packed(z);
}

// Every distinct corner of the faces, sorted by cube, and where each cube's corners are.
class CornerGrid {
public:
    explicit CornerGrid(const std::vector<CompiledLeaf>& leaves) {
        std::vector<std::pair<std::uint64_t, Vector3d>> keyed;
        for (const CompiledLeaf& leaf : leaves) {
            for (const CompiledFace& face : leaf.faces) {
                for (const Vector3d& p : face.winding.points) {
                    keyed.emplace_back(cellKey(cellOf(p.x), cellOf(p.y), cellOf(p.z)), p);
                }
            }
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : lessPoint(a.second, b.second);
        });
        keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
        corners.reserve(keyed.size());
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || keyed[i].first != keyed[i - 1].first) {
                cells[keyed[i].first] = {static_cast<int>(i), static_cast<int>(i)};
            }
            cells[keyed[i].first].second += 1;
            corners.push_back(keyed[i].second);
        }
    }

    // The corner's index in the grid's order: each corner of the faces the grid was made of
    // is there.
    int indexOf(const Vector3d& p) const {
        const auto found = cells.find(cellKey(cellOf(p.x), cellOf(p.y), cellOf(p.z)));
        const auto first = corners.begin() + found->second.first;
        const auto last = corners.begin() + found->second.second;
        return static_cast<int>(std::lower_bound(first, last, p, lessPoint) - corners.begin());
    }

    const Vector3d& operator[](int index) const { return corners[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(corners.size()); }

    // Calls visit(corner) for every corner in the cubes that the box meets.
    template <typename Visit> void forEachNear(const Bounds& box, Visit&& visit) const {
        forEachIndexNear(box, [&](int i) { visit(corners[static_cast<size_t>(i)]); });
    }

    template <typename Visit> void forEachIndexNear(const Bounds& box, Visit&& visit) const {
        for (std::int64_t x = cellOf(box.mins.x); x <= cellOf(box.maxs.x); ++x) {
            for (std::int64_t y = cellOf(box.mins.y); y <= cellOf(box.maxs.y); ++y) {
                for (std::int64_t z = cellOf(box.mins.z); z <= cellOf(box.maxs.z); ++z) {
                    const auto found = cells.find(cellKey(x, y, z));
                    if (found == cells.end()) {
                        continue;
                    }
                    for (int i = found->second.first; i < found->second.second; ++i) {
                        visit(i);
                    }
                }
            }
        }
    }

private:
    static bool lessPoint(const Vector3d& p, const Vector3d& q) {
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
    }

    std::vector<Vector3d> corners;
    std::unordered_map<std::uint64_t, std::pair<int, int>> cells;
};

struct EdgeCorner {
    double along;
    Vector3d point;
};

// The corners strictly inside the edge from a to b, in order from a; found holds them.
void cornersOnEdge(const CornerGrid& grid, const Vector3d& a, const Vector3d& b,
                   std::vector<EdgeCorner>& found) {
    found.clear();
    const double span = length(b - a);
    if (span <= 2.0 * EDGE_CORNER_EPSILON) {
        return;
    }
    const Vector3d direction = (b - a) * (1.0 / span);
    // Pieces short enough that each one's box, widened by the epsilon, meets at most two cubes
    // along each axis. A corner in the cubes of two pieces is found twice and merged below.
    const double piece = CELL - 2.0 * EDGE_CORNER_EPSILON;
    const int pieces = static_cast<int>(std::ceil(span / piece));
    const Vector3d margin{EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON};
    for (int k = 0; k < pieces; ++k) {
        Bounds box;
        box.add(a + direction * (span * k / pieces));
        box.add(a + direction * (span * (k + 1) / pieces));
        box.mins = box.mins - margin;
        box.maxs = box.maxs + margin;
        grid.forEachNear(box, [&](const Vector3d& p) {
            const double along = dot(p - a, direction);
            if (along <= EDGE_CORNER_EPSILON || along >= span - EDGE_CORNER_EPSILON) {
                return;
            }
            if (length(p - (a + direction * along)) < EDGE_CORNER_EPSILON) {
                found.push_back({along, p});
            }
        });
    }
    std::sort(found.begin(), found.end(),
              [](const EdgeCorner& x, const EdgeCorner& y) { return x.along < y.along; });
    // Corners closer together than the epsilon along the edge are one point of it.
    size_t kept = 0;
    for (size_t i = 0; i < found.size(); ++i) {
        if (kept == 0 || found[i].along - found[kept - 1].along > EDGE_CORNER_EPSILON) {
            found[kept++] = found[i];
        }
    }
    found.resize(kept);
}

// Moves every corner to the first corner in the grid's order that lies within the epsilon of it
// (itself, when none does), so that corners of neighbouring faces that should meet are one
// point, and drops the points a face then repeats and the faces left with fewer than three.
void weldCorners(std::vector<CompiledLeaf>& leaves) {
    const CornerGrid grid(leaves);
    std::vector<int> welded(static_cast<size_t>(grid.size()));
    const Vector3d margin{EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON};
    for (int i = 0; i < grid.size(); ++i) {
        Bounds box;
        box.add(grid[i] - margin);
        box.add(grid[i] + margin);
        welded[static_cast<size_t>(i)] = i;
        grid.forEachIndexNear(box, [&](int j) {
            const int target = welded[static_cast<size_t>(j)];
            if (j < i && target < welded[static_cast<size_t>(i)] &&
                length(grid[target] - grid[i]) < EDGE_CORNER_EPSILON) {
                welded[static_cast<size_t>(i)] = target;
            }
        });
    }
    parallelFor(static_cast<int>(leaves.size()), [&](int l) {
        std::vector<CompiledFace>& faces = leaves[static_cast<size_t>(l)].faces;
        for (CompiledFace& face : faces) {
            std::vector<Vector3d> points;
            for (const Vector3d& p : face.winding.points) {
                const Vector3d& to = grid[welded[static_cast<size_t>(grid.indexOf(p))]];
                if (points.empty() || !(points.back() == to)) {
                    points.push_back(to);
                }
            }
            while (points.size() > 1 && points.back() == points.front()) {
                points.pop_back();
            }
            face.winding.points = std::move(points);
        }
        std::erase_if(faces, [](const CompiledFace& face) { return face.winding.empty(); });
    });
}

} // namespace

void addEdgeCorners(std::vector<CompiledLeaf>& leaves) {
    weldCorners(leaves);
    const CornerGrid grid(leaves);
    std::vector<std::pair<int, int>> faces;
    for (size_t l = 0; l < leaves.size(); ++l) {
        for (size_t f = 0; f < leaves[l].faces.size(); ++f) {
            faces.emplace_back(static_cast<int>(l), static_cast<int>(f));
        }
    }
    // The grid holds copies of the corners: each face can be rewritten while others read.
    parallelFor(static_cast<int>(faces.size()), [&](int i) {
        std::vector<Vector3d>& points = leaves[static_cast<size_t>(faces[i].first)]
                                            .faces[static_cast<size_t>(faces[i].second)]
                                            .winding.points;
        std::vector<Vector3d> joined;
        std::vector<EdgeCorner> found;
        for (size_t k = 0; k < points.size(); ++k) {
            const Vector3d& from = points[k];
            const Vector3d& to = points[(k + 1) % points.size()];
            joined.push_back(from);
            cornersOnEdge(grid, from, to, found);
            for (const EdgeCorner& corner : found) {
                joined.push_back(corner.point);
            }
        }
        points = std::move(joined);
    });
}
