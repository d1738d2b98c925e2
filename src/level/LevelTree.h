// The compiler's BSP tree in map space: inner nodes on planes of the plane table, leaves solid
// or empty, and the portals between the leaves, found from each node's own bounds.
#pragma once

#include "level/Winding.h"

#include <memory>
#include <vector>

struct TreeNode {
    // −1 for a leaf.
    int plane = -1;
    // Front, then back.
    std::unique_ptr<TreeNode> children[2];
    // Faces that reached the node: on its plane, and sent to each side (pieces of a cut count
    // on both).
    int onPlane = 0;
    int frontFaces = 0;
    int backFaces = 0;
    // Leaves: inside a solid brush, or (after the flood of a sealed level) out of every
    // entity's reach.
    bool solid = false;
    // Empty leaves inside a detail brush.
    bool detail = false;
    // The region beyond the level's box that every outward portal of the tree leads to.
    bool outside = false;
    // Portals on the node's boundary while they are built; only leaves keep theirs.
    std::vector<int> portals;
    // Leaves: the box of their portals' corners.
    Bounds bounds;
    // Node or leaf number once the tree is final.
    int number = -1;
};

struct TreePortal {
    Winding winding;
    int plane = 0;
    // nodes[0] lies in front of the plane, nodes[1] behind it.
    TreeNode* nodes[2] = {nullptr, nullptr};
    // The inner node whose plane made the portal.
    const TreeNode* madeBy = nullptr;
};

// A face to partition by: its plane is a splitter candidate.
struct BspFace {
    Winding winding;
    int plane = 0;
    Bounds bounds;
};

// The tree of the faces: every face plane becomes a node on each path through the face, so that
// no leaf has a face inside it; leaves are convex. Where no face plane divides a node's faces,
// an axial plane through their middle does, and joins the table: the tree's depth grows with
// the logarithm of the faces, however they lie. Subtrees are built in parallel; the result
// does not depend on it.
std::unique_ptr<TreeNode> buildTree(std::vector<BspFace> faces, PlaneTable& planes);

// The portals of every leaf, from a box around the level down: each node's portal is a square on
// its plane, as large as the node's bounds, cut by the portals that bound the node; the node's
// portals are then split between its children. Leaves end with lists of portals into portals.
void buildTreePortals(TreeNode& root, TreeNode& outside, const Bounds& box, PlaneTable& planes,
                      std::vector<TreePortal>& portals);

// The leaf the point lies in (pointChild at each node).
TreeNode* treeLeaf(TreeNode& root, const Vector3d& point, const PlaneTable& planes);
