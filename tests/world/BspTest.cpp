#include "world/Bsp.h"

#include "BuiltInLevel.h"
#include "world/Classify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A root that owns a copy of the polygons, as start-up hands them to the builder.
void fillRoot(BspNode& root, const Polygon* polygons, int count) {
    root.polygons.assign(polygons, polygons + count);
}

struct BuiltTree {
    BspTree tree;
    BspNode root;

    BuiltTree(const Polygon* polygons, int count) {
        fillRoot(root, polygons, count);
        buildBsp(tree, root);
        registerNodes(tree, root);
    }
    ~BuiltTree() { releaseTree(root); }
};

std::string describe(const BspNode* node) {
    return std::string(node->isLeaf ? "leaf " : "node ") + std::to_string(node->id);
}

TEST(BspTree, BuiltInLevelGivesSixNodesAndSevenLeaves) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    const BspTree& tree = built.tree;
    EXPECT_EQ(tree.nodeCount, 6);
    EXPECT_EQ(tree.leafCount, 7);
    // Every facing decision of the build, choosing and distributing, at nodes and leaves.
    EXPECT_EQ(tree.coplanarTests, 982);

    struct NodeCase {
        int splitter;
        int frontCount;
        int backCount;
        const char* front;
        const char* back;
    };
    const NodeCase nodes[] = {
        {8, 32, 34, "node 2", "node 4"},  {2, 17, 15, "node 3", "leaf 3"},
        {40, 12, 5, "leaf 1", "leaf 2"},  {28, 24, 26, "node 5", "node 6"},
        {22, 12, 12, "leaf 4", "leaf 5"}, {12, 14, 12, "leaf 6", "leaf 7"},
    };
    ASSERT_EQ(tree.splits.size(), 6u);
    for (int id = 1; id <= 6; ++id) {
        SCOPED_TRACE(id);
        const NodeCase& expected = nodes[id - 1];
        const SplitRecord& split = tree.splits[id - 1];
        const BspNode* node = findInnerNode(tree, id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->id, id);
        EXPECT_FALSE(node->isLeaf);
        EXPECT_EQ(split.nodeId, id);
        EXPECT_EQ(split.splitterLevelIndex, expected.splitter);
        EXPECT_EQ(split.frontCount, expected.frontCount);
        EXPECT_EQ(split.backCount, expected.backCount);
        EXPECT_EQ(describe(node->front.get()), expected.front);
        EXPECT_EQ(describe(node->back.get()), expected.back);
        // The splitter is the level polygon or a piece of it: in its plane, facing its way.
        const Polygon& original = level.polygons[expected.splitter];
        for (const Vertex& vertex : node->partition.vertices) {
            EXPECT_EQ(classifyPoint(vertex.position, original.plane()), Side::OnPlane);
        }
        EXPECT_FALSE(facesAgainst(node->partition.faceNormal(), original.faceNormal()));
        // After the build only leaves hold polygons.
        EXPECT_TRUE(node->polygons.empty());
        EXPECT_EQ(node->polygonCount(), 0);
    }
    // The splitter goes to its own front side: node 1's front count includes it.
    EXPECT_EQ(tree.splits[0].splitterLocalIndex, 8);

    const int leafPolygons[] = {12, 5, 15, 12, 12, 14, 12};
    int total = 0;
    for (int id = 1; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const BspNode* leaf = findLeafNode(tree, id);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->id, id);
        EXPECT_TRUE(leaf->isLeaf);
        EXPECT_EQ(leaf->polygonCount(), leafPolygons[id - 1]);
        EXPECT_EQ(leaf->visible, 0);
        EXPECT_EQ(leaf->portalCount, 0);
        total += leaf->polygonCount();
        // A leaf is a convex cell: no polygon of it divides the others.
        int f = 0, b = 0;
        EXPECT_EQ(chooseSplitter(leaf->polygons.data(), leaf->polygonCount(), f, b), -1);
    }
    EXPECT_EQ(total, 82);
    EXPECT_EQ(findLeafNode(tree, 0), nullptr);
    EXPECT_EQ(findLeafNode(tree, 8), nullptr);
    EXPECT_EQ(findInnerNode(tree, 7), nullptr);
}

// The drawer skips subtrees by these ranges; the built-in tree numbers its leaves in pre-order,
// front first, so every range holds its subtree's leaves and no other.
TEST(BspTree, LeafRangesOfTheBuiltInTreeAreItsSubtreesLeaves) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    noteLeafRanges(built.root);
    const int ranges[][2] = {{1, 7}, {1, 3}, {1, 2}, {4, 7}, {4, 5}, {6, 7}};
    for (int id = 1; id <= 6; ++id) {
        const BspNode* node = findInnerNode(built.tree, id);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->firstLeafId, ranges[id - 1][0]) << describe(node);
        EXPECT_EQ(node->lastLeafId, ranges[id - 1][1]) << describe(node);
    }
    for (int id = 1; id <= 7; ++id) {
        const BspNode* leaf = findLeafNode(built.tree, id);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->firstLeafId, id);
        EXPECT_EQ(leaf->lastLeafId, id);
    }
}

TEST(BspTree, ChildCountsMatchWhatTheChooserPromised) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    int f = 0, b = 0;
    EXPECT_EQ(chooseSplitter(level.polygons, LEVEL_POLYGON_COUNT, f, b), 8);
    EXPECT_EQ(f, 32);
    EXPECT_EQ(b, 34);
    for (const SplitRecord& split : built.tree.splits) {
        const BspNode* node = findInnerNode(built.tree, split.nodeId);
        for (auto [child, count] : {std::pair{node->front.get(), split.frontCount},
                                    std::pair{node->back.get(), split.backCount}}) {
            if (child->isLeaf) {
                EXPECT_EQ(child->polygonCount(), count) << describe(child);
            }
        }
    }
}

TEST(BspTree, FindLeafSendsPointsOnAPlaneToTheFront) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    struct Case {
        const char* name;
        Vector point;
        int leaf;
    };
    const Case cases[] = {
        {"room A", {0, 0, 0}, 1},
        {"roof space over room A", {0, 20, 0}, 2},
        {"corridor B", {60, 0, 0}, 3},
        {"under the corridor's ridge", {60, 30, 0}, 3},
        {"passage C, south half", {110, 0, 50}, 4},
        {"room A's north strip", {0, 0, 50}, 5},
        {"room D", {110, 0, 100}, 6},
        {"passage C, north half", {110, 0, 70}, 7},
        {"on node 3's plane (room A's ceiling)", {0, 10, 0}, 1},
        {"on node 2's plane (x = 20)", {20, 0, 0}, 1},
        {"on node 1's plane (z = 40)", {110, 0, 40}, 3},
        {"on node 4's plane (z = 60)", {110, 0, 60}, 4},
        {"on node 5's plane (x = 100)", {100, 0, 50}, 4},
        {"on node 6's plane (z = 80)", {110, 0, 80}, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findLeaf(c.point, built.root), c.leaf) << c.name;
    }
}

TEST(BspTree, ConvexSetBecomesASingleLeaf) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    // Every leaf of the level is one convex room: rebuilt alone, it stays one leaf.
    for (int id = 1; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const BspNode& leaf = *findLeafNode(built.tree, id);
        BuiltTree alone(leaf.polygons.data(), leaf.polygonCount());
        EXPECT_EQ(alone.tree.nodeCount, 0);
        EXPECT_EQ(alone.tree.leafCount, 1);
        EXPECT_TRUE(alone.root.isLeaf);
        EXPECT_EQ(alone.root.id, 1);
        EXPECT_EQ(alone.root.polygonCount(), leaf.polygonCount());
        EXPECT_EQ(findLeaf({1000, 1000, 1000}, alone.root), 1);
        EXPECT_EQ(findLeafNode(alone.tree, 1), &alone.root);
    }
}

// Three floor triangles (y = 0, facing up), each straddling x = 0 with two corners in front,
// and last a wall standing above them in x = 0 facing +x. Every floor triangle has the whole set
// on its front (score 4, back empty); the wall cuts every floor triangle in three (front 7,
// back 3, score 4 too). Taking the first best score would pick floor triangle 0, send everything
// to the front child, and that child would pick it again for ever.
std::vector<Polygon> oneSidedTrap() {
    std::vector<Polygon> polygons;
    for (int k = 0; k < 3; ++k) {
        const float z = 3.0f * k;
        polygons.push_back(triangle({-1, 0, z}, {1, 0, z + 1}, {1, 0, z - 1}));
    }
    polygons.push_back(triangle({0, 1, 1}, {0, 1, -1}, {0, 2, 0}));
    return polygons;
}

TEST(BspTree, SplitterMustDivideTheSet) {
    const std::vector<Polygon> polygons = oneSidedTrap();
    ASSERT_GT(polygons[0].faceNormal().y, 0.0f);
    ASSERT_GT(polygons[3].faceNormal().x, 0.0f);

    // The trap is real: the first candidate scores as well as the wall but divides nothing.
    int f = 0, b = 0;
    for (const Polygon& polygon : polygons) {
        const SplitResult code = splitPolygon(polygon, polygons[0], nullptr);
        f += code == SplitResult::AllFront;
        b += code == SplitResult::AllBack;
    }
    EXPECT_EQ(f, 4);
    EXPECT_EQ(b, 0);

    EXPECT_EQ(chooseSplitter(polygons.data(), int(polygons.size()), f, b), 3);
    EXPECT_EQ(f, 7);
    EXPECT_EQ(b, 3);

    BuiltTree built(polygons.data(), int(polygons.size()));
    EXPECT_EQ(built.tree.nodeCount, 1);
    EXPECT_EQ(built.tree.leafCount, 2);
    EXPECT_EQ(built.root.front->polygonCount(), 7);
    EXPECT_EQ(built.root.back->polygonCount(), 3);
    EXPECT_EQ(findLeaf({0.5f, 0.5f, 0}, built.root), 1);
    EXPECT_EQ(findLeaf({-0.5f, 0.5f, 0}, built.root), 2);
}

TEST(BspTree, LeavesAreFoundByIdThroughTheIndex) {
    const BuiltInLevel level;
    BuiltTree built(level.polygons, LEVEL_POLYGON_COUNT);
    const BspTree& tree = built.tree;
    ASSERT_EQ(tree.leavesById.size(), 7u);
    for (int id = 1; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const BspNode* leaf = tree.leavesById[id - 1];
        ASSERT_NE(leaf, nullptr);
        EXPECT_TRUE(leaf->isLeaf);
        EXPECT_EQ(leaf->id, id);
        EXPECT_EQ(findLeafNode(tree, id), tree.leafList.find(id)->node);
    }
    for (const int id : {-1, 0, 8}) {
        EXPECT_EQ(findLeafNode(tree, id), nullptr) << id;
    }
}

TEST(BspTree, ALeafListFilledByHandIsIndexedOnRequest) {
    // As a level file's tree comes: the list filled directly, highest key first.
    BspTree tree;
    BspNode leaves[3];
    tree.leafCount = 3;
    for (int id = 3; id >= 1; --id) {
        leaves[id - 1].id = id;
        leaves[id - 1].isLeaf = true;
        tree.leafList.insert(new NodeRef{id, &leaves[id - 1]});
    }
    // Found through the list before the index is there, and through the index after.
    for (const bool indexed : {false, true}) {
        if (indexed) {
            indexLeaves(tree);
            ASSERT_EQ(tree.leavesById.size(), 3u);
        }
        for (int id = 1; id <= 3; ++id) {
            EXPECT_EQ(findLeafNode(tree, id), &leaves[id - 1]) << id << (indexed ? " indexed" : "");
        }
        EXPECT_EQ(findLeafNode(tree, 4), nullptr);
    }
    EXPECT_EQ(tree.leavesById[1], &leaves[1]);
}

TEST(BspTree, ReleaseTreeFreesEverythingBelowTheRoot) {
    // The sanitiser build reports any leak or double free here.
    const BuiltInLevel level;
    BspTree tree;
    BspNode root;
    fillRoot(root, level.polygons, LEVEL_POLYGON_COUNT);
    buildBsp(tree, root);
    registerNodes(tree, root);
    releaseTree(root);
    EXPECT_EQ(root.front, nullptr);
    EXPECT_EQ(root.back, nullptr);

    // A root that is itself a leaf gives back its polygons.
    BspTree single;
    BspNode leafRoot;
    const std::vector<Polygon> floor = {oneSidedTrap()[0]};
    fillRoot(leafRoot, floor.data(), 1);
    buildBsp(single, leafRoot);
    ASSERT_TRUE(leafRoot.isLeaf);
    releaseTree(leafRoot);
    EXPECT_TRUE(leafRoot.polygons.empty());
    EXPECT_EQ(leafRoot.polygonCount(), 0);
}

} // namespace
