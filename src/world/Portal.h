// Portals: convex openings on the boundary between two BSP leaves, through which one leaf can be
// seen from the other. Built once after the tree: one big quad per node plane, cut into fragments
// by every node plane, pushed down into the leaves on whose boundary they lie, then matched with
// their partner in the neighbouring leaf, clipped, turned to face into their own leaf and dropped
// where the neighbour's walls really cover them.
#pragma once

#include "containers/LinkedList.h"
#include "world/Bsp.h"
#include "world/Polygon.h"

inline constexpr int MAX_PORTAL_VERTICES = 100;

// Results of splitPortal and classifyPortal besides AllFront and AllBack.
inline constexpr int Spanning = 5;
inline constexpr int Coplanar = 6;

struct Portal {
    int key = 0;
    BspNode* ownerLeaf = nullptr;
    BspNode* neighbourLeaf = nullptr;
    // Fragment number in globalPortals, shared by all copies of that fragment.
    int id = 0;
    // Id of the inner node on whose plane the portal lies.
    int planeNode = 0;
    int vertexCount = 0;
    // Owned, released explicitly by whoever removes the record; only position matters.
    Vertex* vertices = nullptr;

    int compare(const Portal& other) const {
        return key < other.key ? 0 : (key > other.key ? 1 : 2);
    }
};

// All fragments made by buildPortals, keys 1..globalPortalCount.
struct PortalSet {
    LinkedList<Portal> globalPortals;
    int globalPortalCount = 0;
};

void buildPortals(PortalSet& portals, const BspTree& tree, Vector sceneMin, Vector sceneMax);
void distributePortals(const PortalSet& portals, BspNode& root);
void finishPortals(BspNode& root);

// Shutdown: frees the vertex arrays of every fragment, from the last key down to the first.
void releasePortalVertices(PortalSet& portals);
