/*
 * Runs the world build on one World record: each step hands the record's tree, portals and scene
 * box to the function it wraps, so a step's results reach the next through the record. The built
 * flag ties build and release together: buildBsp sets it, and releaseWorld acts only while it is
 * set, then clears it. swapWorlds trades two records member by member.
 */
#include "world/World.h"

#include "world/Level.h"

void computeSceneBox(World& world, const Polygon* polygons, int count) {
    computeSceneBox(polygons, count, world.sceneMin, world.sceneMax);
}

void buildBsp(World& world) {
    buildBsp(world.tree, *world.root);
    world.built = true;
}

void registerNodes(World& world) {
    registerNodes(world.tree, *world.root);
    noteLeafRanges(*world.root);
}

void buildPortals(World& world) {
    buildPortals(world.portals, world.tree, world.sceneMin, world.sceneMax);
}

void distributePortals(World& world) {
    distributePortals(world.portals, *world.root);
    // Emptied first, so a second call does not append to old counts; leaf ids start at 1, so leaf
    // 1 lands at index 0.
    world.distributed.clear();
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        world.distributed.push_back(findLeafNode(world.tree, id)->portalCount);
    }
}

// The world is not const: finishing changes the tree it owns.
// cppcheck-suppress constParameter
void finishPortals(World& world) {
    finishPortals(*world.root);
}

void buildWorld(World& world, const Polygon* polygons, int count) {
    computeSceneBox(world, polygons, count);
    world.root->polygons.assign(polygons, polygons + count);
    buildBsp(world);
    registerNodes(world);
    buildPortals(world);
    distributePortals(world);
    finishPortals(world);
}

void releaseWorld(World& world) {
    if (!world.built) {
        return;
    }
    releaseTree(*world.root);
    releasePortalVertices(world.portals);
    world.built = false;
}

void swapWorlds(World& a, World& b) {
    // The deleted copy leaves World without a move too, so std::swap cannot take whole records: a
    // new member needs its own line here. Trading the root pointer leaves the nodes at their
    // addresses.
    std::swap(a.root, b.root);
    std::swap(a.tree.nodeCount, b.tree.nodeCount);
    std::swap(a.tree.leafCount, b.tree.leafCount);
    a.tree.nodeList.swap(b.tree.nodeList);
    a.tree.leafList.swap(b.tree.leafList);
    std::swap(a.tree.leavesById, b.tree.leavesById);
    std::swap(a.tree.coplanarTests, b.tree.coplanarTests);
    std::swap(a.tree.splits, b.tree.splits);
    a.portals.globalPortals.swap(b.portals.globalPortals);
    std::swap(a.portals.globalPortalCount, b.portals.globalPortalCount);
    std::swap(a.sceneMin, b.sceneMin);
    std::swap(a.sceneMax, b.sceneMax);
    std::swap(a.distributed, b.distributed);
    std::swap(a.built, b.built);
}
