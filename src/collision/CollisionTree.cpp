#include "collision/CollisionTree.h"

#include "collision/Collision.h"
#include "world/Level.h"

#include <algorithm>
#include <cmath>

namespace {

// Triangles a leaf of the tree holds at most.
constexpr int LEAF_SIZE = 4;
// Every split halves a node's triangles, so a tree over 2^31 triangles is 31 levels deep: the
// query's stack never holds more than that.
constexpr int QUERY_STACK_SIZE = 64;

float axisOf(const Vector& v, int axis) {
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

Vector lesser(const Vector& a, const Vector& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector greater(const Vector& a, const Vector& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Twice a box's centre along the axis: enough to order the boxes.
float doubledCentre(const CollisionTree& tree, int index, int axis) {
    return axisOf(tree.mins[index], axis) + axisOf(tree.maxs[index], axis);
}

// The node for order[first] … order[first + count − 1], and below it the nodes of its halves,
// split at the median of the boxes' centres along the axis those centres spread most along.
void buildNode(CollisionTree& tree, int first, int count) {
    const int node = static_cast<int>(tree.nodes.size());
    tree.nodes.emplace_back();
    Vector mins = tree.mins[tree.order[first]];
    Vector maxs = tree.maxs[tree.order[first]];
    Vector lowCentre = mins + maxs;
    Vector highCentre = lowCentre;
    for (int i = first + 1; i < first + count; ++i) {
        const int index = tree.order[i];
        mins = lesser(mins, tree.mins[index]);
        maxs = greater(maxs, tree.maxs[index]);
        lowCentre = lesser(lowCentre, tree.mins[index] + tree.maxs[index]);
        highCentre = greater(highCentre, tree.mins[index] + tree.maxs[index]);
    }
    tree.nodes[node].mins = mins;
    tree.nodes[node].maxs = maxs;
    tree.nodes[node].first = first;
    if (count <= LEAF_SIZE) {
        tree.nodes[node].count = count;
        return;
    }

    const Vector spread = highCentre - lowCentre;
    int axis = 0;
    if (spread.y > spread.x && spread.y >= spread.z) {
        axis = 1;
    } else if (spread.z > spread.x && spread.z > spread.y) {
        axis = 2;
    }
    const int half = count / 2;
    int* begin = tree.order.data() + first;
    std::nth_element(begin, begin + half, begin + count, [&](int a, int b) {
        return doubledCentre(tree, a, axis) < doubledCentre(tree, b, axis);
    });
    buildNode(tree, first, half);
    tree.nodes[node].back = static_cast<int>(tree.nodes.size());
    buildNode(tree, first + half, count - half);
}

// Whether some point of the triangle lies within reach of the point: its plane first, then the
// foot of the point on the plane inside all three edges, or else an edge within reach.
bool withinReach(const CollisionTree& tree, size_t index, Vector point, float reach) {
    const Vector normal = tree.normals[index];
    const float height = dotProduct(normal, point) - tree.distances[index];
    if (std::fabs(height) > reach) {
        return false;
    }
    const Polygon& polygon = tree.polygons[index];
    const Vector corners[3] = {polygon.vertices[0].position, polygon.vertices[1].position,
                               polygon.vertices[2].position};
    const Vector foot = point - normal * height;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const Vector edge = corners[(i + 1) % 3] - corners[i];
        inside = inside && dotProduct(crossProduct(edge, foot - corners[i]), normal) >= 0.0f;
    }
    if (inside) {
        return true;
    }
    for (int i = 0; i < 3; ++i) {
        const Vector nearest = closestPointOnSegment(corners[i], corners[(i + 1) % 3], point);
        if (magnitude(point - nearest) <= reach) {
            return true;
        }
    }
    return false;
}

bool overlaps(const Vector& mins, const Vector& maxs, const Vector& boxMins,
              const Vector& boxMaxs) {
    return maxs.x >= boxMins.x && mins.x <= boxMaxs.x && maxs.y >= boxMins.y &&
           mins.y <= boxMaxs.y && maxs.z >= boxMins.z && mins.z <= boxMaxs.z;
}

} // namespace

void buildCollisionTree(CollisionTree& tree, std::vector<Polygon> polygons) {
    tree.polygons = std::move(polygons);
    const int count = static_cast<int>(tree.polygons.size());
    tree.mins.resize(tree.polygons.size());
    tree.maxs.resize(tree.polygons.size());
    tree.normals.resize(tree.polygons.size());
    tree.distances.resize(tree.polygons.size());
    tree.order.resize(tree.polygons.size());
    tree.nodes.clear();
    for (int i = 0; i < count; ++i) {
        const Polygon& polygon = tree.polygons[i];
        computeSceneBox(&polygon, 1, tree.mins[i], tree.maxs[i]);
        tree.normals[i] = normalized(polygon.faceNormal());
        tree.distances[i] = dotProduct(tree.normals[i], polygon.vertices[0].position);
        tree.order[i] = i;
    }
    if (count > 0) {
        buildNode(tree, 0, count);
    }
}

void collectBoxOverlaps(const CollisionTree& tree, Vector mins, Vector maxs,
                        std::vector<int>& indices) {
    indices.clear();
    if (tree.nodes.empty()) {
        return;
    }
    int stack[QUERY_STACK_SIZE];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0) {
        const int nodeIndex = stack[--depth];
        const CollisionTreeNode& node = tree.nodes[static_cast<size_t>(nodeIndex)];
        if (!overlaps(mins, maxs, node.mins, node.maxs)) {
            continue;
        }
        if (node.count == 0) {
            stack[depth++] = node.back;
            stack[depth++] = nodeIndex + 1;
            continue;
        }
        for (int i = node.first; i < node.first + node.count; ++i) {
            const int triangle = tree.order[static_cast<size_t>(i)];
            if (overlaps(mins, maxs, tree.mins[static_cast<size_t>(triangle)],
                         tree.maxs[static_cast<size_t>(triangle)])) {
                indices.push_back(triangle);
            }
        }
    }
    // Back in the order the triangles were given: of two equally near hits the first wins.
    std::sort(indices.begin(), indices.end());
}

const std::vector<Polygon>& polygonsNear(const CollisionTree& tree, Vector from, Vector to,
                                         NearPolygons& near) {
    const float reach = magnitude(to - from) + SPHERE_RADIUS + REACH_MARGIN;
    const Vector corner{reach, reach, reach};
    collectBoxOverlaps(tree, from - corner, from + corner, near.indices);
    near.polygons.clear();
    for (const int index : near.indices) {
        const size_t i = static_cast<size_t>(index);
        // A box reaching the step can still hold a triangle beyond it (a long sloping face,
        // or a corner of the box away from the triangle's own corner).
        if (!withinReach(tree, i, from, reach)) {
            continue;
        }
        near.polygons.push_back(tree.polygons[i]);
    }
    return near.polygons;
}
