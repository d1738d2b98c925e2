// The BSP tree of the level: inner nodes keep a copy of their splitter, leaves are convex cells
// that own their polygons, portal copies, decals and lightmaps. Nodes and leaves are numbered
// separately from 1 and indexed by number in nodeList and leafList.
#pragma once

#include "containers/LinkedList.h"
#include "world/Decal.h"
#include "world/Polygon.h"

#include <memory>
#include <vector>

struct Portal;
struct Lightmap;

// A leaf's lightmap records, one per polygon. The lighting code defines the record, so it hands
// over the function that frees them together with the records.
using LeafLightmaps = std::unique_ptr<Lightmap[], void (*)(Lightmap*)>;

struct BspNode {
    int id = 0;
    // The smallest and largest leaf id in the node's subtree (its own id for a leaf), set by
    // noteLeafRanges; 0 until then.
    int firstLeafId = 0;
    int lastLeafId = 0;
    // Set by the visibility walk, cleared by the drawer.
    bool visible = false;
    // Inner nodes: the splitter; the node's plane is its vertex 0 and face normal.
    Polygon partition{};
    std::unique_ptr<BspNode> back;
    std::unique_ptr<BspNode> front;
    bool isLeaf = false;
    // After the build only leaves hold polygons.
    std::vector<Polygon> polygons;
    // Leaves: parallel to polygons, made by the lightmap bake.
    LeafLightmaps lightmaps{nullptr, nullptr};
    int portalCount = 0;
    LinkedList<Portal> portals;
    int decalCount = 0;
    LinkedList<Decal> decals;

    BspNode();
    // Everything below the node goes with it.
    ~BspNode();
    BspNode(const BspNode&) = delete;
    BspNode& operator=(const BspNode&) = delete;

    int polygonCount() const { return static_cast<int>(polygons.size()); }
};

struct NodeRef {
    int key = 0;
    BspNode* node = nullptr;

    int compare(const NodeRef& other) const { return compareKeys(key, other.key); }
};

// What the build decided at one inner node, kept for inspection tools and tests.
struct SplitRecord {
    int nodeId = 0;
    // Index in the root's polygon array of the polygon the splitter is (or was cut from).
    int splitterLevelIndex = 0;
    // Index of the splitter in the node's own polygon array.
    int splitterLocalIndex = 0;
    int frontCount = 0;
    int backCount = 0;
};

// The tree's bookkeeping besides the root record, which its creator owns.
struct BspTree {
    int nodeCount = 0;
    int leafCount = 0;
    LinkedList<NodeRef> nodeList;
    LinkedList<NodeRef> leafList;
    // The leaves of leafList by id (index id − 1), filled with it by registerNodes or from it by
    // indexLeaves: a lookup by id then costs no walk along the list's chain, which on a level of
    // thousands of leaves waits on one node after another.
    std::vector<BspNode*> leavesById;
    // Facing decisions splitPolygon took during the build (choosing and distributing).
    int coplanarTests = 0;
    // One record per inner node, in id order.
    std::vector<SplitRecord> splits;
};

// Index of the splitter to use, or −1 when the set is convex; the counts of pieces each child
// will receive go to frontCount and backCount. The splitter is the best-balanced candidate among
// those that leave polygons on both sides. When facingDecisions is not null it is increased for
// every facing decision splitPolygon takes.
int chooseSplitter(const Polygon* polygons, int count, int& frontCount, int& backCount,
                   int* facingDecisions = nullptr);

// Builds the subtree of a node from the polygons it holds.
void buildBsp(BspTree& tree, BspNode& node);

// Id of the leaf containing the point; a point on a node's plane belongs to its front.
int findLeaf(Vector point, const BspNode& node);
// The leaf itself, found by the same descent: no walk along the leaf list.
const BspNode& findLeafNodeAt(Vector point, const BspNode& node);

// Puts every node below node (and node itself) into the tree's lists, and its leaves into
// leavesById.
void registerNodes(BspTree& tree, BspNode& node);

// Fills leavesById from leafList, for a tree whose list was filled without registerNodes.
void indexLeaves(BspTree& tree);

// Fills firstLeafId and lastLeafId of the node and everything below it. When a subtree's leaves
// are numbered without gaps, as a pre-order numbering gives, its range holds its leaves only.
void noteLeafRanges(BspNode& node);

// Frees everything below the node (polygons, portal copies, children); the caller destroys the
// node itself.
void releaseTree(BspNode& node);

// The leaf (or node) with the given id, or null: from leavesById, or from leafList for an id
// the index lacks.
BspNode* findLeafNode(const BspTree& tree, int id);
BspNode* findInnerNode(const BspTree& tree, int id);
