#include "level/bake/Rays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How far from a face's plane, and outside its edges, the point where a ray stopped may lie and
// still be on the face: the crossing point is computed, not exact.
constexpr double ON_FACE = 0.1;

bool onWinding(const CompiledFace& face, const LevelPlane& plane, const Vector3d& point) {
    if (std::fabs(planeDistance(plane, point)) > ON_FACE) {
        return false;
    }
    const std::vector<Vector3d>& points = face.winding.points;
    for (size_t k = 0; k < points.size(); ++k) {
        const Vector3d edge = points[(k + 1) % points.size()] - points[k];
        if (dot(cross(plane.normal, edge), point - points[k]) < -ON_FACE * length(edge)) {
            return false;
        }
    }
    return true;
}

} // namespace

RayTree::RayTree(const BakeScene& scene) : scene(scene) {
    const CompiledLevel& compiled = *scene.level;
    // Nodes come in pre-order: a parent before its children.
    std::vector<int> nodeDepth(compiled.nodes.size(), 1);
    for (size_t n = 0; n < compiled.nodes.size(); ++n) {
        for (const int child : compiled.nodes[n].children) {
            if (child >= 0) {
                nodeDepth[static_cast<size_t>(child)] = nodeDepth[n] + 1;
            }
        }
        depth = std::max(depth, nodeDepth[n]);
    }
    skyFaces.resize(compiled.leaves.size());
    for (size_t l = 0; l < compiled.leaves.size(); ++l) {
        const CompiledLeaf& leaf = compiled.leaves[l];
        for (size_t f = 0; f < leaf.faces.size(); ++f) {
            if (compiled.surfaces[leaf.faces[f].texture].kind == SurfaceKind::Sky) {
                skyFaces[l].push_back(static_cast<int>(f));
                allSkyFaces.push_back(&leaf.faces[f]);
            }
        }
    }
}

RayTree::Stack RayTree::makeStack() const {
    Stack stack;
    stack.entries.resize(static_cast<size_t>(depth) + 1);
    return stack;
}

RayHit RayTree::cast(const Vector3d& from, const Vector3d& direction, double length, Stack& stack,
                     int subtree) const {
    Stack::Entry* const entries = stack.entries.data();
    int top = 0;
    int child = subtree;
    double near = 0.0;
    double far = length;
    int lastOpen = -1;
    while (true) {
        // Down to the leaf that holds the ray's part [near, far], keeping the far side of every
        // plane it crosses for later, nearest last.
        while (child >= 0) {
            const TraceNode& node = scene.nodes[static_cast<size_t>(child)];
            double start = 0.0;
            double step = 0.0;
            // One product for an axial plane: the other terms are 0.
            if (node.type < 3) {
                start = from[node.type] * node.normal[node.type] - node.distance;
                step = direction[node.type] * node.normal[node.type];
            } else {
                start = dot(node.normal, from) - node.distance;
                step = dot(node.normal, direction);
            }
            const double atNear = start + near * step;
            const double atFar = start + far * step;
            // A point on the plane goes to the front, as pointChild sends it.
            const int nearSide = atNear >= 0.0 ? 0 : 1;
            const int farSide = atFar >= 0.0 ? 0 : 1;
            if (nearSide == farSide) {
                child = node.children[nearSide];
                continue;
            }
            const double crossing = -start / step;
            entries[top++] = {node.children[farSide], crossing, far};
            child = node.children[nearSide];
            far = crossing;
        }
        const int leaf = -1 - child;
        if (scene.stops[static_cast<size_t>(leaf)] != 0) {
            const double brush = brushDistance(from, direction, near);
            if (brush < near) {
                return {RayEnd::Solid, brush, lastOpen};
            }
            RayHit hit{RayEnd::Solid, near, lastOpen};
            if (lastOpen >= 0 && onSkyFace(lastOpen, from + direction * near)) {
                hit.end = RayEnd::Sky;
            }
            return hit;
        }
        lastOpen = leaf;
        if (top == 0) {
            const double brush = brushDistance(from, direction, length);
            return {brush < length ? RayEnd::Solid : RayEnd::Open, brush, lastOpen};
        }
        top -= 1;
        child = entries[top].child;
        near = entries[top].from;
        far = entries[top].to;
    }
}

bool RayTree::onSkyFace(int leaf, const Vector3d& point) const {
    const CompiledLeaf& open = scene.level->leaves[static_cast<size_t>(leaf)];
    for (const int f : skyFaces[static_cast<size_t>(leaf)]) {
        const CompiledFace& face = open.faces[static_cast<size_t>(f)];
        if (onWinding(face, scene.level->planes[face.plane], point)) {
            return true;
        }
    }
    return false;
}

double RayTree::brushDistance(const Vector3d& from, const Vector3d& direction,
                              double length) const {
    if (scene.shadowBrushes.empty()) {
        return length;
    }
    Bounds box;
    box.add(from);
    box.add(from + direction * length);
    double first = length;
    for (const CompiledBrush* brush : scene.shadowBrushes) {
        if (!brush->bounds.overlaps(box, ON_EPSILON)) {
            continue;
        }
        double enter = 0.0;
        double leave = first;
        bool misses = false;
        for (const int p : brush->planes) {
            const LevelPlane& plane = scene.level->planes[p];
            const double start = planeDistance(plane, from);
            const double step = dot(plane.normal, direction);
            // Touching a side from outside is not entering: a lumel on the brush sees past it.
            if (start >= -ON_EPSILON && start + step * first >= -ON_EPSILON) {
                misses = true;
                break;
            }
            if (start > 0.0) {
                enter = std::fmax(enter, -start / step);
            } else if (step > 0.0) {
                leave = std::fmin(leave, -start / step);
            }
            if (enter >= leave) {
                misses = true;
                break;
            }
        }
        if (!misses) {
            first = std::fmin(first, enter);
        }
    }
    return first;
}

int RayTree::faceAt(int leaf, const Vector3d& point) const {
    const std::vector<CompiledFace>& faces = scene.level->leaves[static_cast<size_t>(leaf)].faces;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (onWinding(faces[f], scene.level->planes[faces[f].plane], point)) {
            return static_cast<int>(f);
        }
    }
    return -1;
}

namespace {

// The grid's cells are at least this wide (map units), and at most this many span the sky
// across either side: fine enough to skip most rays that cannot reach the sky, small enough
// to build for every direction in a moment.
constexpr double SKY_CELL = 32.0;
constexpr int MAX_SKY_CELLS = 256;
constexpr double SKY_MARGIN = 1.0;

} // namespace

void perpendiculars(const Vector3d& axis, Vector3d& first, Vector3d& second) {
    const Vector3d helper = std::fabs(axis.z) < 0.9 ? Vector3d{0, 0, 1} : Vector3d{1, 0, 0};
    first = normalized(cross(axis, helper));
    second = cross(axis, first);
}

void evenDiscPoint(int k, int n, double& x, double& y) {
    const double goldenAngle = std::numbers::pi * (3.0 - std::sqrt(5.0));
    const double radius = std::sqrt((k + 0.5) / n);
    x = radius * std::cos(k * goldenAngle);
    y = radius * std::sin(k * goldenAngle);
}

SkyReach::SkyReach(const RayTree& tree, const Vector3d& along) : direction(along) {
    perpendiculars(along, across[0], across[1]);
    const CompiledLevel& level = tree.level();
    // Only the faces a ray along the direction meets from their front count.
    std::vector<const CompiledFace*> facing;
    Bounds box;
    for (const CompiledFace* face : tree.skyFaceList()) {
        if (dot(level.planes[face->plane].normal, along) >= 0.0) {
            continue;
        }
        facing.push_back(face);
        for (const Vector3d& p : face->winding.points) {
            box.add({dot(p, across[0]), dot(p, across[1]), dot(p, along)});
        }
    }
    if (facing.empty()) {
        return;
    }
    farthest = box.maxs.z;
    const double extent = std::fmax(box.maxs.x - box.mins.x, box.maxs.y - box.mins.y);
    cellSize = std::fmax(SKY_CELL, extent / MAX_SKY_CELLS);
    low[0] = box.mins.x - cellSize;
    low[1] = box.mins.y - cellSize;
    cells[0] = static_cast<int>((box.maxs.x - low[0]) / cellSize) + 2;
    cells[1] = static_cast<int>((box.maxs.y - low[1]) / cellSize) + 2;
    covered.assign(static_cast<size_t>(cells[0]) * static_cast<size_t>(cells[1]), 0);
    for (const CompiledFace* face : facing) {
        Bounds flat;
        for (const Vector3d& p : face->winding.points) {
            flat.add({dot(p, across[0]), dot(p, across[1]), 0.0});
        }
        // Widened a little: a ray a hair outside a face's edge still stops on it.
        const int i0 = static_cast<int>((flat.mins.x - SKY_MARGIN - low[0]) / cellSize);
        const int i1 = static_cast<int>((flat.maxs.x + SKY_MARGIN - low[0]) / cellSize);
        const int j0 = static_cast<int>((flat.mins.y - SKY_MARGIN - low[1]) / cellSize);
        const int j1 = static_cast<int>((flat.maxs.y + SKY_MARGIN - low[1]) / cellSize);
        for (int j = j0; j <= j1; ++j) {
            std::fill_n(covered.begin() + static_cast<long>(j) * cells[0] + i0, i1 - i0 + 1, 1);
        }
    }
}

double SkyReach::reach(const Vector3d& from) const {
    if (covered.empty()) {
        return 0.0;
    }
    const double a = (dot(from, across[0]) - low[0]) / cellSize;
    const double b = (dot(from, across[1]) - low[1]) / cellSize;
    if (!(a >= 0.0 && b >= 0.0 && a < cells[0] && b < cells[1])) {
        return 0.0;
    }
    const int i = static_cast<int>(a);
    const int j = static_cast<int>(b);
    if (!covered[static_cast<size_t>(j) * static_cast<size_t>(cells[0]) + static_cast<size_t>(i)]) {
        return 0.0;
    }
    const double ahead = farthest - dot(from, direction);
    // A little past the farthest face, so that the ray reaches into the sky brush behind it.
    return ahead > 0.0 ? ahead + 1.0 : 0.0;
}
