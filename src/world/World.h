// The whole world build from a polygon list, in the order start-up runs it: the scene box, the
// BSP tree, the node and leaf index and the three portal steps. The inspector tool, the
// benchmarks and the tests build worlds through it; the records own what it makes, and
// releaseWorld frees it before the record goes.
#pragma once

#include "world/Bsp.h"
#include "world/Portal.h"

#include <vector>

struct World {
    BspNode root;
    BspTree tree;
    PortalSet portals;
    Vector sceneMin;
    Vector sceneMax;
    // Portal copies each leaf held right after distributePortals, by leaf id − 1.
    std::vector<int> distributed;
    bool built = false;

    World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;
};

// Hands the root a copy of the polygons and builds everything from it. count must be positive.
void buildWorld(World& world, const Polygon* polygons, int count);

// Frees the tree below the root, the portal copies and the fragments' vertices.
void releaseWorld(World& world);
