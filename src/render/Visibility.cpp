#include "render/Visibility.h"

#include "objects/Object.h"
#include "render/Frustum.h"
#include "world/Classify.h"

#include <cmath>

namespace {

// An edge plane narrower than this angle (radians, as the sine between its two rays) carries
// no usable direction: rounding decides which way its normal points. Leaving it out only widens
// the view.
constexpr float DEGENERATE_EDGE_SINE = 1e-4f;

struct ClipPlane {
    Vector normal;
    Vector point;
};

// The planes that bound the current view: the frustum's first five, or one plane per edge of
// the window the walk looks through. A window has at most MAX_PORTAL_VERTICES vertices (a cut
// that would make a bigger one is not made), so it never has more edge planes than that.
struct ClipPlanes {
    int count = 0;
    ClipPlane planes[MAX_PORTAL_VERTICES];
};

// A portal being clipped: its vertex positions only.
struct Window {
    int vertexCount = 0;
    Vector positions[MAX_PORTAL_VERTICES];
};

const Vector& positionOf(const Vertex& vertex) {
    return vertex.position;
}
const Vector& positionOf(const Vector& position) {
    return position;
}

// A crossing point as a vertex: every field zero except its position.
template <typename V> V crossingAt(Vector position);
template <> Vertex crossingAt<Vertex>(Vector position) {
    Vertex vertex{};
    vertex.position = position;
    return vertex;
}
template <> Vector crossingAt<Vector>(Vector position) {
    return position;
}

// The clipping both clipPortal and the walk use, over whole vertices or bare positions.
// On Spanning the two pieces are in front[0..frontCount) and back[0..backCount), each of
// capacity MAX_PORTAL_VERTICES.
template <typename V>
int clipVertices(const V* vertices, int count, Vector n, Vector p, V* front, int& frontCount,
                 V* back, int& backCount) {
    int sides[MAX_PORTAL_VERTICES];
    int f = 0;
    int b = 0;
    bool allOnPlane = true;
    for (int i = 0; i < count; ++i) {
        sides[i] = classifyPoint(positionOf(vertices[i]), p, n);
        f += sides[i] != Back;
        b += sides[i] != Front;
        allOnPlane = allOnPlane && sides[i] == OnPlane;
    }
    if (allOnPlane) {
        const Vector v0 = positionOf(vertices[0]);
        const Vector faceNormal =
            crossProduct(positionOf(vertices[1]) - v0, positionOf(vertices[2]) - v0);
        return facingDecision(faceNormal, n);
    }
    if (f == count) {
        return AllFront;
    }
    if (b == count) {
        return AllBack;
    }

    frontCount = 0;
    backCount = 0;
    const auto append = [](V* list, int& length, const V& vertex) {
        if (length < MAX_PORTAL_VERTICES) {
            list[length] = vertex;
        }
        ++length;
    };
    int previous = count - 1;
    for (int i = 0; i < count; ++i) {
        const int side = sides[i];
        const int previousSide = sides[previous];
        if ((side == Front && previousSide == Back) || (side == Back && previousSide == Front)) {
            const V crossing = crossingAt<V>(
                intersectSegment(positionOf(vertices[previous]), positionOf(vertices[i]), n, p));
            append(front, frontCount, crossing);
            append(back, backCount, crossing);
        }
        if (side != Back) {
            append(front, frontCount, vertices[i]);
        }
        if (side != Front) {
            append(back, backCount, vertices[i]);
        }
        previous = i;
    }
    if (frontCount > MAX_PORTAL_VERTICES || backCount > MAX_PORTAL_VERTICES) {
        return AllFront;
    }
    return Spanning;
}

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
    for (int i = 0, h = portal.vertexCount - 1; i < portal.vertexCount; h = i++) {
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
    if (portal.vertexCount < 3 || portal.vertexCount > MAX_PORTAL_VERTICES) {
        return false;
    }
    window.vertexCount = portal.vertexCount;
    for (int i = 0; i < portal.vertexCount; ++i) {
        window.positions[i] = portal.vertices[i].position;
    }
    Window front;
    Window back;
    for (int k = 0; k < view.count; ++k) {
        const ClipPlane& plane = view.planes[k];
        const int side =
            clipVertices(window.positions, window.vertexCount, plane.normal, plane.point,
                         front.positions, front.vertexCount, back.positions, back.vertexCount);
        if (side == AllBack) {
            return false;
        }
        if (side == Spanning) {
            window.vertexCount = front.vertexCount;
            for (int i = 0; i < front.vertexCount; ++i) {
                window.positions[i] = front.positions[i];
            }
        }
    }
    return true;
}

// One plane through the eye per window edge, its normal pointing into the pyramid from the eye
// through the window (the window runs counter-clockwise as the eye sees it).
void buildEdgePlanes(Vector eye, const Window& window, ClipPlanes& edges) {
    edges.count = 0;
    for (int i = 0, h = window.vertexCount - 1; i < window.vertexCount; h = i++) {
        const Vector toCurrent = window.positions[i] - eye;
        const Vector toPrevious = window.positions[h] - eye;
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
    leaf.visible = 1;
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

Vector intersectSegment(Vector a, Vector b, Vector n, Vector p) {
    const float num = dotProduct(n, p - a);
    const float den = dotProduct(n, b - a);
    const float t = den == 0.0f ? 0.0f : num / den;
    return a + (b - a) * t;
}

int clipPortal(const Portal& polygon, Vector n, Vector p, Portal& front, Portal& back) {
    if (polygon.vertexCount < 3 || polygon.vertexCount > MAX_PORTAL_VERTICES) {
        return AllFront;
    }
    Vertex frontList[MAX_PORTAL_VERTICES];
    Vertex backList[MAX_PORTAL_VERTICES];
    int frontCount = 0;
    int backCount = 0;
    const int side = clipVertices(polygon.vertices, polygon.vertexCount, n, p, frontList,
                                  frontCount, backList, backCount);
    if (side != Spanning) {
        return side;
    }
    front.vertices = new Vertex[frontCount];
    front.vertexCount = frontCount;
    for (int i = 0; i < frontCount; ++i) {
        front.vertices[i] = frontList[i];
    }
    back.vertices = new Vertex[backCount];
    back.vertexCount = backCount;
    for (int i = 0; i < backCount; ++i) {
        back.vertices[i] = backList[i];
    }
    return Spanning;
}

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
        const FrustumPlane& plane = frustum.planes[k];
        view.planes[view.count++] = {{plane.a, plane.b, plane.c},
                                     k == FRUSTUM_FAR ? farPoint : eye};
    }
    enterLeaf(Walk{tree, eye}, *leaf, nullptr, view, 0);
}
