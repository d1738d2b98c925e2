// Drawing the level for one frame: the leaves the portal walk marked visible, back to front by
// walking the BSP tree from the camera (a painter's algorithm, with the depth test off), each
// polygon with its base texture and then its lightmap multiplied on, and leaf by leaf what lives
// in it: decals, bullets and particles. A debugging overlay shows the camera leaf's portals.
#pragma once

#include "math/Vector.h"
#include "world/Bsp.h"

#include <vector>

struct Decal;

// What lives in the leaves besides their polygons, drawn by its owners at the drawer's points
// in the back-to-front order. The drawer sets the texture environment before each call and
// runs the decals' ageing itself.
class LeafContents {
public:
    virtual ~LeafContents() = default;
    // One decal of a visible leaf, texture environment GL_MODULATE.
    virtual void drawDecal(const Decal& decal) = 0;
    // The active bullets whose leaf is leafId (a visible leaf), texture environment GL_DECAL.
    virtual void drawBullets(int leafId) = 0;
    // The live particles whose leaf is leafId, for every leaf the drawer visits (each one with
    // LevelView::leaves null, otherwise the leaves listed there), visible or not, texture
    // environment GL_MODULATE.
    virtual void drawParticles(int leafId) = 0;
};

// What the frame's drawing reads besides the tree.
struct LevelView {
    Vector cameraPosition;
    // Id of the leaf holding the camera this frame.
    int currentLeaf = 0;
    // Draw the current leaf's portals in translucent yellow over the level.
    bool portalOverlay = false;
    // The leaves to visit, ascending ids: every leaf marked visible and every leaf holding live
    // particles. The drawer then skips the subtrees holding none of them, the same back-to-front
    // order among the rest, by the nodes' leaf ranges (noteLeafRanges, which the world build
    // runs). Null visits every leaf.
    const std::vector<int>* leaves = nullptr;
};

// Draws the level. Expects lighting and texturing enabled and the modelview matrix current;
// returns with the depth test enabled, texture environment GL_MODULATE, blending and the alpha
// test off, lighting and texturing on, and every leaf's visible flag cleared. Each decal of a
// visible leaf is drawn and ages by one frame; one whose count runs out is removed.
void drawLevel(BspNode& root, const LevelView& view, LeafContents& contents);
