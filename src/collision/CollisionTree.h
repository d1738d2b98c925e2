// A tree of boxes over a level's triangles, built once when the level is loaded, so that a
// camera step tests only the triangles whose boxes come within its reach instead of every
// triangle of the level. The query hands the near triangles back in the order the tree was
// given them: collide-and-slide keeps the first of equally near hits, so with the same order
// it ends where testing every triangle would, bit for bit.
#pragma once

#include "math/Vector.h"
#include "world/Polygon.h"

#include <vector>

// A node's box holds the boxes of every triangle below it; a node with a count is a leaf
// holding order[first] … order[first + count − 1], the others have their front child right
// after them and their back child at back.
struct CollisionTreeNode {
    Vector mins;
    Vector maxs;
    int first = 0;
    int count = 0;
    int back = 0;
};

struct CollisionTree {
    // The triangles in the order they were given, with the corners of each one's box and its
    // plane: the unit normal and the plane's distance from the origin along it.
    std::vector<Polygon> polygons;
    std::vector<Vector> mins;
    std::vector<Vector> maxs;
    std::vector<Vector> normals;
    std::vector<float> distances;
    std::vector<CollisionTreeNode> nodes;
    // Triangle indices in the order the tree's leaves hold them.
    std::vector<int> order;
};

// What one query fills: kept between frames, so that a steady frame allocates nothing.
struct NearPolygons {
    std::vector<int> indices;
    std::vector<Polygon> polygons;
};

// Beyond the sphere and the step: the gap each stop leaves, with room to spare.
inline constexpr float REACH_MARGIN = 1.0f;

// Takes the triangles and builds the tree over their boxes.
void buildCollisionTree(CollisionTree& tree, std::vector<Polygon> polygons);

// The indices, ascending, of the triangles whose boxes overlap the box from mins to maxs
// (touching counts).
void collectBoxOverlaps(const CollisionTree& tree, Vector mins, Vector maxs,
                        std::vector<int>& indices);

// The triangles the camera sphere can touch on its way from one point to another: those that
// come within the step's length, the sphere and REACH_MARGIN of the step's start. Every pass of a
// step slides no farther than what is left of the step, and every hit lies on its triangle, so the
// passes never touch a triangle beyond that reach and testing these gives what testing them all
// would.
const std::vector<Polygon>& polygonsNear(const CollisionTree& tree, Vector from, Vector to,
                                         NearPolygons& near);
