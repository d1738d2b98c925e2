// The whole world build from a polygon list, in the order start-up runs it: the scene box, the
// BSP tree, the node and leaf index and the three portal steps. Start-up, the inspector tool, the
// benchmarks and the tests all build worlds through these functions; the record owns what they
// make, and releaseWorld frees it before the record goes.
#pragma once

#include "world/Bsp.h"
#include "world/Portal.h"

#include <memory>
#include <vector>

struct World {
    std::unique_ptr<BspNode> root = std::make_unique<BspNode>();
    BspTree tree;
    PortalSet portals;
    Vector sceneMin;
    Vector sceneMax;
    // Portal copies each leaf held right after distributePortals, by leaf id − 1.
    std::vector<int> distributed;
    // Set once buildBsp has run.
    bool built = false;

    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
};

// The build's steps on the world's records, in the order buildWorld runs them. Between the box
// and the tree the root receives its polygons: buildWorld copies them, start-up hands over its
// own copy with the lightmap records. A caller that looks at a stage stops after it.
void computeSceneBox(World& world, const Polygon* polygons, int count);
void buildBsp(World& world);
// The node and leaf index, and every node's leaf-id range for the drawer.
void registerNodes(World& world);
void buildPortals(World& world);
// Also notes each leaf's copies in distributed.
void distributePortals(World& world);
void finishPortals(World& world);

// All of them, the root getting a copy of the polygons. count must be positive.
void buildWorld(World& world, const Polygon* polygons, int count);

// Frees the tree below the root, the portal copies and the fragments' vertices.
void releaseWorld(World& world);

// The two worlds trade everything they hold: a world built elsewhere takes the place of one in
// use, which is left in the other for release.
void swapWorlds(World& a, World& b);
