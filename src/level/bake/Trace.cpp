#include "level/bake/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// A face this close (map units) to the point where a segment enters solid is the face it went
// through.
constexpr double ENTRY_SLACK = 0.1;
// A hull's points this far from a plane, beyond ON_EPSILON, are well to one side of it: the
// points of segments inside the hull, worked out apart from it, are too.
constexpr double HULL_MARGIN = ON_EPSILON + 0.01;

// The first solid leaf along the segment: its entry point and the open leaf before it.
struct TreeHit {
    bool hit = false;
    Vector3d entry;
    int lastOpen = -1;
};

// planeDistance, with one product for an axial plane (the same value: the other terms are 0).
double distanceTo(const TraceNode& node, const Vector3d& p) {
    return node.type < 3 ? node.normal[node.type] * p[node.type] - node.distance
                         : dot(node.normal, p) - node.distance;
}

// Walks the leaves below child from a to b, nearest first, until one stops light.
void walk(const BakeScene& scene, int child, Vector3d a, const Vector3d& b, TreeHit& hit) {
    while (child >= 0) {
        const TraceNode& node = scene.nodes[static_cast<size_t>(child)];
        const double da = distanceTo(node, a);
        const double db = distanceTo(node, b);
        // Each end lies where a search for its leaf goes (pointChild), but an end within
        // ON_EPSILON of the plane goes with the other one: a light on a surface, or a ray along
        // it, is not cut off by the solid behind it.
        const bool aOn = std::fabs(da) <= ON_EPSILON;
        const bool bOn = std::fabs(db) <= ON_EPSILON;
        const int aChild = da >= 0.0 ? 0 : 1;
        const int bChild = db >= 0.0 ? 0 : 1;
        const int near = aOn ? (bOn ? aChild : bChild) : aChild;
        const int far = bOn ? near : bChild;
        if (near == far) {
            child = node.children[near];
            continue;
        }
        const Vector3d middle = a + (b - a) * (da / (da - db));
        walk(scene, node.children[near], a, middle, hit);
        if (hit.hit) {
            return;
        }
        a = middle;
        child = node.children[near ^ 1];
    }
    const int leafIndex = -1 - child;
    if (scene.stops[static_cast<size_t>(leafIndex)] != 0) {
        hit.hit = true;
        hit.entry = a;
        return;
    }
    hit.lastOpen = leafIndex;
}

// Whether a sky face of the open leaf holds the point.
bool skyAt(const CompiledLevel& level, int leafIndex, const Vector3d& point) {
    if (leafIndex < 0) {
        return false;
    }
    for (const CompiledFace& face : level.leaves[leafIndex].faces) {
        if (level.surfaces[face.texture].kind != SurfaceKind::Sky) {
            continue;
        }
        const LevelPlane& plane = level.planes[face.plane];
        if (std::fabs(planeDistance(plane, point)) > ENTRY_SLACK) {
            continue;
        }
        const std::vector<Vector3d>& points = face.winding.points;
        bool inside = true;
        for (size_t k = 0; k < points.size() && inside; ++k) {
            const Vector3d edge = points[(k + 1) % points.size()] - points[k];
            const double edgeLength = length(edge);
            inside = edgeLength == 0.0 ||
                     dot(cross(plane.normal, edge), point - points[k]) >= -ENTRY_SLACK * edgeLength;
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

// The fraction of the segment at which it enters the brush, or none when it misses it.
bool entersBrush(const PlaneTable& planes, const CompiledBrush& brush, const Vector3d& from,
                 const Vector3d& to, double& enter) {
    enter = 0.0;
    double leave = 1.0;
    for (const int p : brush.planes) {
        const LevelPlane& plane = planes[p];
        const double d0 = planeDistance(plane, from);
        const double d1 = planeDistance(plane, to);
        // Touching a side from outside is not entering: a lumel on the brush sees past it.
        if (d0 >= -ON_EPSILON && d1 >= -ON_EPSILON) {
            return false;
        }
        if (d0 > 0.0) {
            enter = std::fmax(enter, d0 / (d0 - d1));
        } else if (d1 > 0.0) {
            leave = std::fmin(leave, d0 / (d0 - d1));
        }
        if (enter >= leave) {
            return false;
        }
    }
    return true;
}

Bounds segmentBox(const Vector3d& from, const Vector3d& to) {
    Bounds box;
    box.add(from);
    box.add(to);
    return box;
}

// The fraction at which the segment first enters a shadow brush, or 2 when it enters none.
double brushHit(const BakeScene& scene, const Vector3d& from, const Vector3d& to) {
    double first = 2.0;
    if (scene.shadowBrushes.empty()) {
        return first;
    }
    const Bounds box = segmentBox(from, to);
    for (const CompiledBrush* brush : scene.shadowBrushes) {
        double enter = 0.0;
        if (brush->bounds.overlaps(box, ON_EPSILON) &&
            entersBrush(scene.level->planes, *brush, from, to, enter)) {
            first = std::fmin(first, enter);
        }
    }
    return first;
}

bool outside(const Bounds& box, const Vector3d& p) {
    return p.x < box.mins.x || p.y < box.mins.y || p.z < box.mins.z || p.x > box.maxs.x ||
           p.y > box.maxs.y || p.z > box.maxs.z;
}

} // namespace

BakeScene makeBakeScene(const CompiledLevel& level, const LightKeys& keys) {
    BakeScene scene;
    scene.level = &level;
    for (const CompiledNode& node : level.nodes) {
        const LevelPlane& plane = level.planes[node.plane];
        scene.nodes.push_back(
            {plane.normal, plane.distance, plane.type, {node.children[0], node.children[1]}});
    }
    for (const CompiledLeaf& leaf : level.leaves) {
        scene.stops.push_back(leaf.solid || leaf.detail ? 1 : 0);
    }
    for (const CompiledBrush& brush : level.entityBrushes) {
        if (entityLighting(keys, brush.entity).shadow) {
            scene.shadowBrushes.push_back(&brush);
        }
    }
    for (const CompiledLeaf& leaf : level.leaves) {
        if (!leaf.solid) {
            scene.open.add(leaf.bounds);
        }
    }
    return scene;
}

TraceEnd traceSegment(const BakeScene& scene, const Vector3d& from, const Vector3d& to) {
    const CompiledLevel& level = *scene.level;
    TreeHit hit;
    walk(scene, level.root, from, to, hit);
    const double brush = brushHit(scene, from, to);
    if (!hit.hit) {
        if (brush <= 1.0) {
            return TraceEnd::Solid;
        }
        return outside(scene.open, to) ? TraceEnd::Void : TraceEnd::Open;
    }
    const Vector3d segment = to - from;
    const double along = dot(hit.entry - from, segment) / std::fmax(dot(segment, segment), 1e-300);
    if (brush < along) {
        return TraceEnd::Solid;
    }
    return skyAt(level, hit.lastOpen, hit.entry) ? TraceEnd::Sky : TraceEnd::Solid;
}

bool segmentOpen(const BakeScene& scene, const Vector3d& from, const Vector3d& to) {
    return segmentOpenBelow(scene, scene.level->root, from, to);
}

int hullNode(const BakeScene& scene, const std::vector<Vector3d>& points) {
    int child = scene.level->root;
    while (child >= 0 && !points.empty()) {
        const TraceNode& node = scene.nodes[static_cast<size_t>(child)];
        bool front = true;
        bool back = true;
        for (const Vector3d& p : points) {
            const double d = distanceTo(node, p);
            front = front && d > HULL_MARGIN;
            back = back && d < -HULL_MARGIN;
        }
        if (!front && !back) {
            break;
        }
        child = node.children[front ? 0 : 1];
    }
    return child;
}

bool segmentOpenBelow(const BakeScene& scene, int node, const Vector3d& from, const Vector3d& to) {
    TreeHit hit;
    walk(scene, node, from, to, hit);
    return !hit.hit && brushHit(scene, from, to) > 1.0;
}
