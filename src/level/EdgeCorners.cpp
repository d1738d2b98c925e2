#include "level/EdgeCorners.h"

#include "level/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace {

// Side of the cubes the corners are sorted into, in map units: a corner is found again by its
// cube and a search among the few corners of the cube.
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

// Corners a leaf of the corner tree holds at most.
constexpr int LEAF_CORNERS = 8;
// Entries the walk of the corner tree keeps at most: two per level, and the tree of 2^31
// corners is 28 levels deep.
constexpr size_t MAX_TREE_DEPTH = 64;

// Whether the segment from a to b meets the box.
bool segmentMeets(const Vector3d& a, const Vector3d& b, const Bounds& box) {
    double enter = 0.0;
    double leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double from = a[axis];
        const double along = b[axis] - from;
        if (along == 0.0) {
            if (from < box.mins[axis] || from > box.maxs[axis]) {
                return false;
            }
            continue;
        }
        double t0 = (box.mins[axis] - from) / along;
        double t1 = (box.maxs[axis] - from) / along;
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::fmax(enter, t0);
        leave = std::fmin(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}

// Every distinct corner of the faces, sorted by cube, where each cube's corners are, and a tree
// of boxes over them (each box halved across its longest side) that finds the corners near a
// point or a segment in time that grows with the logarithm of the corners, however closely they
// crowd.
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
        buildTree();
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

    // Calls visit(index) for every corner inside the box.
    template <typename Visit> void forEachIndexIn(const Bounds& box, Visit&& visit) const {
        forEachIndexWhere([&](const Bounds& nodeBox) { return nodeBox.overlaps(box, 0.0); },
                          [&](int i) {
                              if (box.overlaps(pointBox(corners[static_cast<size_t>(i)]), 0.0)) {
                                  visit(i);
                              }
                          });
    }

    // Calls visit(corner) for the corners of every leaf whose box, widened by margin, the segment
    // from a to b meets: every corner within margin of the segment, and others near it.
    template <typename Visit>
    void forEachNearSegment(const Vector3d& a, const Vector3d& b, double margin,
                            Visit&& visit) const {
        const Vector3d widen{margin, margin, margin};
        Bounds span = pointBox(a);
        span.add(b);
        forEachIndexWhere(
            [&](const Bounds& nodeBox) {
                if (!nodeBox.overlaps(span, margin)) {
                    return false;
                }
                Bounds wide = nodeBox;
                wide.mins = wide.mins - widen;
                wide.maxs = wide.maxs + widen;
                return segmentMeets(a, b, wide);
            },
            [&](int i) { visit(corners[static_cast<size_t>(i)]); });
    }

private:
    struct Node {
        Bounds box;
        // Corners order[first] to order[last − 1]; children[0] < 0 for a leaf.
        int first = 0;
        int last = 0;
        int children[2] = {-1, -1};
    };

    static bool lessPoint(const Vector3d& p, const Vector3d& q) {
        return p.x != q.x ? p.x < q.x : (p.y != q.y ? p.y < q.y : p.z < q.z);
    }

    static Bounds pointBox(const Vector3d& p) {
        Bounds box;
        box.add(p);
        return box;
    }

    void buildTree() {
        order.resize(corners.size());
        for (size_t i = 0; i < order.size(); ++i) {
            order[i] = static_cast<int>(i);
        }
        if (order.empty()) {
            return;
        }
        nodes.push_back({Bounds{}, 0, static_cast<int>(order.size()), {-1, -1}});
        // Nodes are split in the order they are made: no recursion, however deep.
        for (size_t n = 0; n < nodes.size(); ++n) {
            Bounds box;
            for (int i = nodes[n].first; i < nodes[n].last; ++i) {
                box.add(corners[static_cast<size_t>(order[static_cast<size_t>(i)])]);
            }
            nodes[n].box = box;
            if (nodes[n].last - nodes[n].first <= LEAF_CORNERS) {
                continue;
            }
            const Vector3d extent = box.maxs - box.mins;
            const int axis =
                extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
            const int first = nodes[n].first;
            const int last = nodes[n].last;
            const int middle = first + (last - first) / 2;
            std::nth_element(order.begin() + first, order.begin() + middle, order.begin() + last,
                             [&](int p, int q) {
                                 return corners[static_cast<size_t>(p)][axis] <
                                        corners[static_cast<size_t>(q)][axis];
                             });
            nodes[n].children[0] = static_cast<int>(nodes.size());
            nodes[n].children[1] = static_cast<int>(nodes.size()) + 1;
            nodes.push_back({Bounds{}, first, middle, {-1, -1}});
            nodes.push_back({Bounds{}, middle, last, {-1, -1}});
        }
    }

    // Calls visit(index) for the corners of every leaf whose box, and its parents', enter
    // accepts.
    template <typename Enter, typename Visit>
    void forEachIndexWhere(Enter&& enter, Visit&& visit) const {
        if (nodes.empty()) {
            return;
        }
        // Each level of the tree halves the corners: a path is far shorter than the stack.
        std::array<int, MAX_TREE_DEPTH> stack{};
        size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes[static_cast<size_t>(stack[--top])];
            if (!enter(node.box)) {
                continue;
            }
            if (node.children[0] >= 0) {
                stack[top++] = node.children[1];
                stack[top++] = node.children[0];
                continue;
            }
            for (int i = node.first; i < node.last; ++i) {
                visit(order[static_cast<size_t>(i)]);
            }
        }
    }

    std::vector<Vector3d> corners;
    std::unordered_map<std::uint64_t, std::pair<int, int>> cells;
    std::vector<int> order;
    std::vector<Node> nodes;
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
    grid.forEachNearSegment(a, b, EDGE_CORNER_EPSILON, [&](const Vector3d& p) {
        const double along = dot(p - a, direction);
        if (along <= EDGE_CORNER_EPSILON || along >= span - EDGE_CORNER_EPSILON) {
            return;
        }
        if (length(p - (a + direction * along)) < EDGE_CORNER_EPSILON) {
            found.push_back({along, p});
        }
    });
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
        grid.forEachIndexIn(box, [&](int j) {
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
