#include "world/World.h"

#include "world/Level.h"

void buildWorld(World& world, const Polygon* polygons, int count) {
    computeSceneBox(polygons, count, world.sceneMin, world.sceneMax);
    world.root.polygons.assign(polygons, polygons + count);
    world.built = true;
    buildBsp(world.tree, world.root);
    registerNodes(world.tree, world.root);
    buildPortals(world.portals, world.tree, world.sceneMin, world.sceneMax);
    distributePortals(world.portals, world.root);
    world.distributed.clear();
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        world.distributed.push_back(findLeafNode(world.tree, id)->portalCount);
    }
    finishPortals(world.root);
}

void releaseWorld(World& world) {
    if (!world.built) {
        return;
    }
    releaseTree(world.root);
    releasePortalVertices(world.portals);
    world.built = false;
}
