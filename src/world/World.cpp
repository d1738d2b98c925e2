/*
 * Runs the world build on one World record, each step using what earlier ones left there: the box
 * bounds the portal quads, the tree supplies their planes, and the index finds nodes and leaves by
 * number.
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
    // Counted now because finishPortals lowers portalCount as it deletes copies; clearing first
    // keeps leaf 1 at index 0 on a repeated run.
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
    // Makes a second release, or one before buildBsp, do nothing.
    if (!world.built) {
        return;
    }
    releaseTree(*world.root);
    releasePortalVertices(world.portals);
    world.built = false;
}
