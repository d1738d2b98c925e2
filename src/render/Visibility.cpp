#include "render/Visibility.h"

#include "geometry/ConvexPolygon.h"
#include "objects/Object.h"
#include "render/Frustum.h"

#include <cmath>

namespace {

// An edge plane narrower than this angle (radians, as the sine between its two rays) carries
// no usable direction: rounding decides which way its normal points. Leaving it out only widens
// the view.
constexpr float DEGENERATE_EDGE_SINE = 1e-4f;

// The planes that bound the current view: the frustum's first five, or one plane per edge of
// the window the walk looks through. A window has at most MAX_PORTAL_VERTICES vertices (a cut
// that would make a bigger one is not made), so it never has more edge planes than that.
struct ClipPlanes {
    int count = 0;
    Plane planes[MAX_PORTAL_VERTICES];
};

// A portal being clipped: its vertex positions only.
using Window = ConvexPolygon<Vector>;

// The leaves the walk has passed on its way to the current one, most recent first.
struct ChainLink {
    int leafId;
    const ChainLink* previous;
};

bool onChain(const ChainLink* link, int leafId) {
    for (; link; link = link->previous) {
        if (link->leafId == leafId) {
            return true;
        }
    }
    return false;
}

// What stays the same for one walk.
struct Walk {
    const BspTree& tree;
    Vector eye;
};

// Whether the camera is within NEAR_PORTAL_DISTANCE of the portal's polygon: of its plane, and
// of the region the polygon covers in it (each edge line moved outwards by the distance).
bool nearPortal(Vector eye, const Portal& portal) {
    const Vector normal = portalNormal(portal);
    const float normalLength = magnitude(normal);
    if (normalLength == 0.0f) {
        return false;
    }
    const Vector v0 = portal.vertices[0].position;
    if (std::fabs(dotProduct(normal, eye - v0)) >= NEAR_PORTAL_DISTANCE * normalLength) {
        return false;
    }
    for (int i = 0, h = portal.vertexCount() - 1; i < portal.vertexCount(); h = i++) {
        const Vector from = portal.vertices[h].position;
        // Points into the polygon for the counter-clockwise order its normal implies.
        const Vector inward = crossProduct(normal, portal.vertices[i].position - from);
        const float inwardLength = magnitude(inward);
        if (inwardLength == 0.0f) {
            continue;
        }
        if (dotProduct(inward, eye - from) < -NEAR_PORTAL_DISTANCE * inwardLength) {
            return false;
        }
    }
    return true;
}

// Clips the portal by every plane of the view into window; false as soon as one plane has it
// wholly behind (the rest could not bring it back).
bool clipToView(const Portal& portal, const ClipPlanes& view, Window& window) {
    const int count = portal.vertexCount();
    if (count < 3 || count > MAX_PORTAL_VERTICES) {
        return false;
    }
    window.count = count;
    for (int i = 0; i < count; ++i) {
        window.vertices[i] = portal.vertices[i].position;
    }
    Window front;
    Window back;
    for (int k = 0; k < view.count; ++k) {
        const ClipResult result = clipPolygon<Vector>(window.loop(), view.planes[k], front, back);
        if (result == ClipResult::AllBack) {
            return false;
        }
        if (result == ClipResult::Spanning) {
            window.count = front.count;
            for (int i = 0; i < front.count; ++i) {
                window.vertices[i] = front.vertices[i];
            }
        }
    }
    return true;
}

// One plane through the eye per window edge, its normal pointing into the pyramid from the eye
// through the window (the window runs counter-clockwise as the eye sees it).
void buildEdgePlanes(Vector eye, const Window& window, ClipPlanes& edges) {
    edges.count = 0;
    for (int i = 0, h = window.count - 1; i < window.count; h = i++) {
        const Vector toCurrent = window.vertices[i] - eye;
        const Vector toPrevious = window.vertices[h] - eye;
        const Vector normal = crossProduct(toCurrent, toPrevious);
        if (magnitude(normal) <=
            DEGENERATE_EDGE_SINE * magnitude(toCurrent) * magnitude(toPrevious)) {
            continue;
        }
        edges.planes[edges.count++] = {normal, eye};
    }
}

void followPortal(const Walk& walk, const Portal& portal, const ChainLink& link,
                  const ClipPlanes& view, int depth);

// Marks the leaf and follows each of its portals that the view lets through.
void enterLeaf(const Walk& walk, BspNode& leaf, const ChainLink* chain, const ClipPlanes& view,
               int depth) {
    leaf.visible = true;
    if (depth >= MAX_WALK_DEPTH) {
        return;
    }
    const ChainLink link{leaf.id, chain};
    // The portals of keys 1 … portalCount, in one walk along the list.
    leaf.portals.forEach([&](const Portal& portal) {
        if (portal.key > leaf.portalCount) {
            return false;
        }
        if (portal.neighbourLeaf) {
            followPortal(walk, portal, link, view, depth);
        }
        return true;
    });
}

void followPortal(const Walk& walk, const Portal& portal, const ChainLink& link,
                  const ClipPlanes& view, int depth) {
    BspNode* next = findLeafNode(walk.tree, portal.neighbourLeaf->id);
    // A line of sight crosses each convex leaf at most once, so a chain that comes back to a
    // leaf it has passed shows nothing new; skipping it is also what ends cycles of portals.
    if (!next || onChain(&link, next->id)) {
        return;
    }
    if (nearPortal(walk.eye, portal)) {
        enterLeaf(walk, *next, &link, view, depth + 1);
        return;
    }
    Window window;
    if (!clipToView(portal, view, window)) {
        return;
    }
    ClipPlanes edges;
    buildEdgePlanes(walk.eye, window, edges);
    enterLeaf(walk, *next, &link, edges, depth + 1);
}

} // namespace

void markVisibleLeaves(const BspTree& tree, int currentLeaf, const Object& camera,
                       const Frustum& frustum) {
    BspNode* leaf = findLeafNode(tree, currentLeaf);
    if (!leaf) {
        return;
    }
    const Vector eye = camera.position;
    // The walk's far plane lies the projection's far distance ahead of the camera.
    const Vector farPoint = eye - camera.zAxis() * static_cast<float>(FAR_DISTANCE);

    // The four side planes pass through the eye and the far plane through the far point; the
    // near plane is left out, so a portal just in front of the camera is never lost to it.
    ClipPlanes view;
    for (int k = FRUSTUM_RIGHT; k <= FRUSTUM_FAR; ++k) {
        view.planes[view.count++] = {frustum.planes[k].normal, k == FRUSTUM_FAR ? farPoint : eye};
    }
    enterLeaf(Walk{tree, eye}, *leaf, nullptr, view, 0);
}
