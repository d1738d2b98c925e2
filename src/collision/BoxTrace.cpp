#include "collision/BoxTrace.h"

#include "world/Polygon.h"

#include <algorithm>
#include <cmath>

namespace {

// The box and a triangle are apart exactly when they are apart along one of thirteen axes: the
// triangle's normal, the three box axes, and each triangle edge crossed with each box axis. Along
// every axis the set of box centres that overlap the triangle is an interval, the "slab"; the
// moving centre overlaps the triangle while it is inside every slab at once.
constexpr int MAX_AXES = 13;
// An axis shorter than this (an edge crossed with a box axis it runs along) separates nothing
// the others do not.
constexpr float DEGENERATE_AXIS = 1e-12f;
// A move slower than this along an axis runs parallel to its slab.
constexpr float PARALLEL_SPEED = 1e-9f;

struct Axes {
    Vector axis[MAX_AXES];
    int count = 0;

    void add(Vector v) {
        if (dotProduct(v, v) > DEGENERATE_AXIS) {
            axis[count++] = normalized(v);
        }
    }
};

Axes separatingAxes(const Vector corners[3]) {
    Axes axes;
    const Vector edges[3] = {corners[1] - corners[0], corners[2] - corners[1],
                             corners[0] - corners[2]};
    axes.add(crossProduct(edges[0], edges[1]));
    const Vector boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vector& boxAxis : boxAxes) {
        axes.add(boxAxis);
    }
    for (const Vector& edge : edges) {
        for (const Vector& boxAxis : boxAxes) {
            axes.add(crossProduct(edge, boxAxis));
        }
    }
    return axes;
}

// The slab of centres along the axis where the box overlaps the triangle.
void slab(Vector axis, const Vector corners[3], Vector half, float& low, float& high) {
    const float reach =
        std::fabs(axis.x) * half.x + std::fabs(axis.y) * half.y + std::fabs(axis.z) * half.z;
    const float a = dotProduct(axis, corners[0]);
    const float b = dotProduct(axis, corners[1]);
    const float c = dotProduct(axis, corners[2]);
    low = std::min({a, b, c}) - reach;
    high = std::max({a, b, c}) + reach;
}

struct Sweep {
    Vector from;
    Vector move;
    Vector half;
};

enum class TriangleHit { Missed, Hit, StartOverlaps };

// Where the sweep first enters every slab of the triangle, backed off by the skin along the
// axis it entered last, and that axis as the surface's normal.
TriangleHit sweepTriangle(const Sweep& sweep, const Vector corners[3], float& fraction,
                          Vector& normal) {
    const Axes axes = separatingAxes(corners);
    float enter = -1e30f;
    float exit = 1e30f;
    float enterSpeed = 0.0f;
    for (int i = 0; i < axes.count; ++i) {
        const Vector& axis = axes.axis[i];
        float low = 0.0f;
        float high = 0.0f;
        slab(axis, corners, sweep.half, low, high);
        const float start = dotProduct(axis, sweep.from);
        const float speed = dotProduct(axis, sweep.move);
        if (std::fabs(speed) < PARALLEL_SPEED) {
            if (start <= low || start >= high) {
                return TriangleHit::Missed;
            }
            continue;
        }
        float in = (low - start) / speed;
        float out = (high - start) / speed;
        if (in > out) {
            std::swap(in, out);
        }
        if (in > enter) {
            enter = in;
            enterSpeed = speed;
            normal = speed > 0.0f ? axis * -1.0f : axis;
        }
        exit = std::min(exit, out);
        if (enter >= exit || exit <= 0.0f || enter >= 1.0f) {
            return TriangleHit::Missed;
        }
    }
    if (enter < 0.0f) {
        return TriangleHit::StartOverlaps;
    }
    fraction = std::max(0.0f, enter - BOX_SKIN / std::fabs(enterSpeed));
    return TriangleHit::Hit;
}

void collectNear(const CollisionTree& tree, Vector from, Vector to, Vector half,
                 BoxTraceScratch& scratch) {
    const Vector reach = half + Vector(BOX_SKIN, BOX_SKIN, BOX_SKIN) * 2.0f;
    const Vector mins(std::min(from.x, to.x), std::min(from.y, to.y), std::min(from.z, to.z));
    const Vector maxs(std::max(from.x, to.x), std::max(from.y, to.y), std::max(from.z, to.z));
    collectBoxOverlaps(tree, mins - reach, maxs + reach, scratch.indices);
}

void cornersOf(const Polygon& triangle, Vector corners[3]) {
    for (int k = 0; k < 3; ++k) {
        corners[k] = triangle.vertices[k].position;
    }
}

} // namespace

BoxTraceResult traceBox(const CollisionTree& tree, Vector from, Vector to, Vector halfExtents,
                        BoxTraceScratch& scratch) {
    BoxTraceResult result;
    result.end = to;
    const Sweep sweep{from, to - from, halfExtents};
    if (dotProduct(sweep.move, sweep.move) == 0.0f) {
        result.end = from;
        result.startOverlaps = boxOverlaps(tree, from, halfExtents, scratch);
        return result;
    }
    collectNear(tree, from, to, halfExtents, scratch);
    for (const int index : scratch.indices) {
        Vector corners[3];
        cornersOf(tree.polygons[static_cast<size_t>(index)], corners);
        float fraction = 1.0f;
        Vector normal;
        const TriangleHit hit = sweepTriangle(sweep, corners, fraction, normal);
        if (hit == TriangleHit::StartOverlaps) {
            result.startOverlaps = true;
        }
        if (hit == TriangleHit::Hit && fraction < result.fraction) {
            result.fraction = fraction;
            result.normal = normal;
        }
    }
    if (result.fraction < 1.0f) {
        result.end = from + sweep.move * result.fraction;
    }
    return result;
}

bool boxOverlaps(const CollisionTree& tree, Vector centre, Vector halfExtents,
                 BoxTraceScratch& scratch) {
    collectNear(tree, centre, centre, halfExtents, scratch);
    for (const int index : scratch.indices) {
        Vector corners[3];
        cornersOf(tree.polygons[static_cast<size_t>(index)], corners);
        const Axes axes = separatingAxes(corners);
        bool apart = false;
        for (int i = 0; i < axes.count && !apart; ++i) {
            float low = 0.0f;
            float high = 0.0f;
            slab(axes.axis[i], corners, halfExtents, low, high);
            const float at = dotProduct(axes.axis[i], centre);
            apart = at <= low || at >= high;
        }
        if (!apart) {
            return true;
        }
    }
    return false;
}
