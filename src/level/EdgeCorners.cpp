#include "level/EdgeCorners.h"

#include "level/BoxTree.h"
#include "level/ThreadPool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// Side of the cubes the corners are sorted into, in map units: a corner is found again by its
// cube and a binary search among the corners of the cube.
constexpr double CELL = 64.0;
// The corners near a point or a piece of an edge are read from its cubes, unless these hold more
// than CROWDED_CORNERS, and those near an edge of more than LONG_EDGE_PIECES pieces from the tree
// of boxes over the corners: a search of the tree costs the logarithm of the corners, where
// a crowded cube would cost all of its corners and a long edge all of its cubes.
constexpr int CROWDED_CORNERS = 64;
constexpr int LONG_EDGE_PIECES = 16;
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

// Every distinct corner of the faces, sorted by cube, where each cube's corners are, and a tree
// of boxes over them that finds the corners near a point or a segment.
class CornerGrid {
public:
    explicit CornerGrid(const std::vector<CompiledLeaf>& leaves)
        : CornerGrid(distinctCorners(leaves)) {}

    // The grid of corners that are distinct and in the grid's order already.
    explicit CornerGrid(std::vector<Vector3d> sorted)
        : cells(cellsOf(sorted)), corners(std::move(sorted)), tree(pointBoxes(corners)) {}

    // The corner's index in the grid's order: each corner of the faces the grid was made of
    // is there.
    int indexOf(const Vector3d& p) const {
        const auto found = cells.find(keyOf(p));
        const auto first = corners.begin() + found->second.first;
        const auto last = corners.begin() + found->second.second;
        return static_cast<int>(std::lower_bound(first, last, p, lessPoint) - corners.begin());
    }

    const Vector3d& operator[](int index) const { return corners[static_cast<size_t>(index)]; }
    int size() const { return static_cast<int>(corners.size()); }

    // Calls visit(index) for every corner inside the box (of at most a cube's size).
    template <typename Visit> void forEachIndexIn(const Bounds& box, Visit&& visit) const {
        const auto inBox = [&](int i) {
            if (box.overlaps(pointBox(corners[static_cast<size_t>(i)]), 0.0)) {
                visit(i);
            }
        };
        CubeRanges cubes;
        if (!fewInCubes(box, cubes)) {
            tree.forEach([&](const Bounds& nodeBox) { return nodeBox.overlaps(box, 0.0); }, inBox);
            return;
        }
        cubes.forEach(inBox);
    }

    // Calls visit(corner) for the corners of every leaf of the tree whose box, widened by
    // margin, the segment from a to b meets: every corner within margin of the segment, and
    // others near it.
    template <typename Visit>
    void forEachNearSegment(const Vector3d& a, const Vector3d& b, double margin,
                            Visit&& visit) const {
        const Vector3d widen{margin, margin, margin};
        Bounds span = pointBox(a);
        span.add(b);
        // Along an axis the segment is its own box.
        const Vector3d d = b - a;
        const bool axial = (d.x == 0.0) + (d.y == 0.0) + (d.z == 0.0) >= 2;
        tree.forEach(
            [&](const Bounds& nodeBox) {
                if (!nodeBox.overlaps(span, margin)) {
                    return false;
                }
                if (axial) {
                    return true;
                }
                Bounds wide = nodeBox;
                wide.mins = wide.mins - widen;
                wide.maxs = wide.maxs + widen;
                return segmentMeets(a, b, wide);
            },
            [&](int i) { visit(corners[static_cast<size_t>(i)]); });
    }

    // Calls visit(corner) for the corners near the piece of an edge from a to b inside the box
    // (of at most a cube's size): those of its cubes, or in crowded cubes those the tree finds.
    template <typename Visit>
    void forEachNearPiece(const Vector3d& a, const Vector3d& b, const Bounds& box, double margin,
                          Visit&& visit) const {
        CubeRanges cubes;
        if (!fewInCubes(box, cubes)) {
            forEachNearSegment(a, b, margin, visit);
            return;
        }
        cubes.forEach([&](int i) { visit(corners[static_cast<size_t>(i)]); });
    }

private:
    using Cells = std::unordered_map<std::uint64_t, std::pair<int, int>>;

    // The corners of the cubes a box meets: the ranges of up to eight cubes.
    struct CubeRanges {
        std::array<std::pair<int, int>, 8> ranges;
        int count = 0;

        template <typename Visit> void forEach(Visit&& visit) const {
            for (int r = 0; r < count; ++r) {
                for (int i = ranges[r].first; i < ranges[r].second; ++i) {
                    visit(i);
                }
            }
        }
    };

    // The ranges of the cubes that the box (of at most a cube's size, so at most two cubes
    // along each axis) meets; false when they hold more than CROWDED_CORNERS corners or the box
    // meets more cubes.
    bool fewInCubes(const Bounds& box, CubeRanges& cubes) const {
        int held = 0;
        cubes.count = 0;
        for (std::int64_t x = cellOf(box.mins.x); x <= cellOf(box.maxs.x); ++x) {
            for (std::int64_t y = cellOf(box.mins.y); y <= cellOf(box.maxs.y); ++y) {
                for (std::int64_t z = cellOf(box.mins.z); z <= cellOf(box.maxs.z); ++z) {
                    const auto found = cells.find(cellKey(x, y, z));
                    if (found == cells.end()) {
                        continue;
                    }
                    // A box a rounding wider than a cube: the tree takes it.
                    if (cubes.count == static_cast<int>(cubes.ranges.size())) {
                        return false;
                    }
                    cubes.ranges[static_cast<size_t>(cubes.count++)] = found->second;
                    held += found->second.second - found->second.first;
                }
            }
        }
        return held <= CROWDED_CORNERS;
    }

    static bool lessPoint(const Vector3d& p, const Vector3d& q) {
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
    }

    static Bounds pointBox(const Vector3d& p) {
        Bounds box;
        box.add(p);
        return box;
    }

    static std::vector<Bounds> pointBoxes(const std::vector<Vector3d>& points) {
        std::vector<Bounds> boxes;
        boxes.reserve(points.size());
        for (const Vector3d& p : points) {
            boxes.push_back(pointBox(p));
        }
        return boxes;
    }

    static std::uint64_t keyOf(const Vector3d& p) {
        return cellKey(cellOf(p.x), cellOf(p.y), cellOf(p.z));
    }

    // The corners of the faces once each, by cube.
    static std::vector<Vector3d> distinctCorners(const std::vector<CompiledLeaf>& leaves) {
        std::vector<std::pair<std::uint64_t, Vector3d>> keyed;
        for (const CompiledLeaf& leaf : leaves) {
            for (const CompiledFace& face : leaf.faces) {
                for (const Vector3d& p : face.winding.points) {
                    keyed.emplace_back(keyOf(p), p);
                }
            }
        }
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : lessPoint(a.second, b.second);
        });
        keyed.erase(std::unique(keyed.begin(), keyed.end()), keyed.end());
        std::vector<Vector3d> distinct;
        distinct.reserve(keyed.size());
        for (const auto& [key, p] : keyed) {
            distinct.push_back(p);
        }
        return distinct;
    }

    // Where each cube's run of the sorted corners is.
    static Cells cellsOf(const std::vector<Vector3d>& sorted) {
        Cells cells;
        size_t first = 0;
        while (first < sorted.size()) {
            const std::uint64_t key = keyOf(sorted[first]);
            size_t last = first + 1;
            while (last < sorted.size() && keyOf(sorted[last]) == key) {
                last += 1;
            }
            cells.emplace(key, std::pair{static_cast<int>(first), static_cast<int>(last)});
            first = last;
        }
        return cells;
    }

    // Declared before corners: the constructor fills it while it gathers them.
    Cells cells;
    std::vector<Vector3d> corners;
    BoxTree tree;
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
    const auto test = [&](const Vector3d& p) {
        const double along = dot(p - a, direction);
        if (along <= EDGE_CORNER_EPSILON || along >= span - EDGE_CORNER_EPSILON) {
            return;
        }
        if (length(p - (a + direction * along)) < EDGE_CORNER_EPSILON) {
            found.push_back({along, p});
        }
    };
    // Pieces short enough that each one's box, widened by the epsilon, meets at most two cubes
    // along each axis. A corner near two pieces is found twice and merged below.
    const double piece = CELL - 2.0 * EDGE_CORNER_EPSILON;
    const int pieces = static_cast<int>(std::ceil(span / piece));
    if (pieces > LONG_EDGE_PIECES) {
        grid.forEachNearSegment(a, b, EDGE_CORNER_EPSILON, test);
    }
    const Vector3d margin{EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON};
    for (int k = 0; k < pieces && pieces <= LONG_EDGE_PIECES; ++k) {
        const Vector3d from = a + direction * (span * k / pieces);
        const Vector3d to = a + direction * (span * (k + 1) / pieces);
        Bounds box;
        box.add(from);
        box.add(to);
        box.mins = box.mins - margin;
        box.maxs = box.maxs + margin;
        grid.forEachNearPiece(from, to, box, EDGE_CORNER_EPSILON, test);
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
// Returns the corners the faces keep, distinct and in the grid's order.
std::vector<Vector3d> weldCorners(std::vector<CompiledLeaf>& leaves) {
    const CornerGrid grid(leaves);
    const auto count = static_cast<size_t>(grid.size());
    // The corners near each one and before it, found on every thread: most have none, and the
    // welding below, which must run in order, then visits only those.
    std::vector<std::vector<int>> before(count);
    const Vector3d margin{EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON, EDGE_CORNER_EPSILON};
    parallelFor(grid.size(), [&](int i) {
        Bounds box;
        box.add(grid[i] - margin);
        box.add(grid[i] + margin);
        grid.forEachIndexIn(box, [&](int j) {
            if (j < i) {
                before[static_cast<size_t>(i)].push_back(j);
            }
        });
    });
    std::vector<int> welded(count);
    for (size_t i = 0; i < count; ++i) {
        welded[i] = static_cast<int>(i);
        for (const int j : before[i]) {
            const int target = welded[static_cast<size_t>(j)];
            if (target < welded[i] &&
                length(grid[target] - grid[static_cast<int>(i)]) < EDGE_CORNER_EPSILON) {
                welded[i] = target;
            }
        }
    }
    // Corners are distinct, so equal indices are equal points.
    std::vector<std::atomic<bool>> kept(count);
    parallelFor(static_cast<int>(leaves.size()), [&](int l) {
        std::vector<CompiledFace>& faces = leaves[static_cast<size_t>(l)].faces;
        std::vector<int> indices;
        for (CompiledFace& face : faces) {
            indices.clear();
            for (const Vector3d& p : face.winding.points) {
                const int to = welded[static_cast<size_t>(grid.indexOf(p))];
                if (indices.empty() || indices.back() != to) {
                    indices.push_back(to);
                }
            }
            while (indices.size() > 1 && indices.back() == indices.front()) {
                indices.pop_back();
            }
            face.winding.points.clear();
            for (const int index : indices) {
                face.winding.points.push_back(grid[index]);
            }
            if (!face.winding.empty()) {
                for (const int index : indices) {
                    kept[static_cast<size_t>(index)].store(true, std::memory_order_relaxed);
                }
            }
        }
        std::erase_if(faces, [](const CompiledFace& face) { return face.winding.empty(); });
    });
    std::vector<Vector3d> corners;
    for (size_t i = 0; i < count; ++i) {
        if (kept[i].load(std::memory_order_relaxed)) {
            corners.push_back(grid[static_cast<int>(i)]);
        }
    }
    return corners;
}

} // namespace

void addEdgeCorners(std::vector<CompiledLeaf>& leaves) {
    const CornerGrid grid(weldCorners(leaves));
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
