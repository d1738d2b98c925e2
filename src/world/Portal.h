// Portals: convex openings on the boundary between two BSP leaves, through which one leaf can be
// seen from the other. Built once after the tree: one big quad per node plane, cut into fragments
// by every node plane, pushed down into the leaves on whose boundary they lie, then matched with
// their partner in the neighbouring leaf, clipped, turned to face into their own leaf and dropped
// where the neighbour's walls really cover them.
#pragma once

#include "containers/LinkedList.h"
#include "geometry/ConvexPolygon.h"
#include "world/Bsp.h"
#include "world/Polygon.h"

#include <span>
#include <vector>

// Where a portal lies against a node's plane: a portal across the plane counts as in front.
enum class PortalSide { AllFront, AllBack, Coplanar };

struct Portal {
    int key = 0;
    BspNode* ownerLeaf = nullptr;
    BspNode* neighbourLeaf = nullptr;
    // Fragment number in globalPortals, shared by all copies of that fragment.
    int id = 0;
    // Id of the inner node on whose plane the portal lies.
    int planeNode = 0;
    // Only position matters.
    std::vector<Vertex> vertices;

    int vertexCount() const { return static_cast<int>(vertices.size()); }
    std::span<const Vertex> loop() const { return vertices; }
    int compare(const Portal& other) const { return compareKeys(key, other.key); }
};

// All fragments made by buildPortals, keys 1..globalPortalCount.
struct PortalSet {
    LinkedList<Portal> globalPortals;
    int globalPortalCount = 0;
};

// The three steps, in this order after buildBsp and registerNodes. buildPortals puts one quad
// spanning the scene box on every node plane into globalPortals and cuts it by every node plane;
// distributePortals pushes a copy of each fragment into the leaves on whose boundary it lies;
// finishPortals keeps, in every leaf, the copies that have a partner in another leaf, clips
// them to both leaves, turns them to face into their own leaf and drops those that the
// neighbour's walls really cover.
void buildPortals(PortalSet& portals, const BspTree& tree, Vector sceneMin, Vector sceneMax);
void distributePortals(const PortalSet& portals, BspNode& root);
void finishPortals(BspNode& root);

// Np = (V1 − V0) × (V2 − V0) over the first three vertex positions: with vertex 0, the plane of
// the portal. Zero for a portal of fewer than three vertices.
Vector portalNormal(const Portal& portal);

// Gives the portal four new vertices spanning the scene box on the plane, solving the plane for
// the normal's dominant axis.
void makePortalQuad(const Plane& plane, Portal& portal, Vector sceneMin, Vector sceneMax);

// Writes Np into the normal of vertices 0, 1 and 2.
void computePortalNormal(Portal& portal);

// Cuts the portal by the plane (clipPolygon). On Spanning, front and back each receive their
// vertices; nothing else of them is written and the portal is not changed.
ClipResult splitPortal(const Portal& portal, const Plane& plane, Portal& front, Portal& back);

PortalSide classifyPortal(const Portal& portal, const Plane& plane);

// Whether the portal lies wholly behind the plane, or in it facing the other way.
bool portalBehind(const Portal& portal, const Plane& plane);

// A new record with every field and the vertices copied.
Portal* clonePortal(const Portal& portal);

// Reverses the whole vertex order in place.
void reversePortal(Portal& portal);

// Whether the copy must go: some polygon of its neighbour leaf has it wholly behind its plane,
// or the neighbour's polygons that lie in the copy's plane facing the other way cover all of it.
bool portalBlocked(const Portal& copy);

// Shutdown: frees the vertex arrays of every fragment, from the last key down to the first.
void releasePortalVertices(PortalSet& portals);
