#include "render/Visibility.h"

#include "geometry/ConvexPolygon.h"
#include "objects/Object.h"
#include "render/Frustum.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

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
    // Left unset until written, as a window's vertices are: a view is made for every window and
    // every leaf the flood follows, and clearing all MAX_PORTAL_VERTICES planes would cost more
    // than the handful it holds.
    union {
        Plane planes[MAX_PORTAL_VERTICES];
    };

    ClipPlanes() {}
};

// A portal being clipped: its vertex positions only.
using Window = ConvexPolygon<Vector>;

// A window's extent on the screen: the bounds of its corners' x / depth and y / depth in the
// camera's axes. A window reaching back to the eye's own plane is unbounded.
struct ScreenRect {
    float x0 = -std::numeric_limits<float>::infinity();
    float y0 = -std::numeric_limits<float>::infinity();
    float x1 = std::numeric_limits<float>::infinity();
    float y1 = std::numeric_limits<float>::infinity();
};

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
           outer.y1 >= inner.y1;
}

ScreenRect joined(const ScreenRect& a, const ScreenRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Leaves entered this often in one walk with exact windows are entered no more that way: a
// line of sight crosses a leaf once, but the chains to a leaf multiply with every leaf of a large
// level between it and the camera, and following each with its own window costs time
// exponential in that depth. A further entry joins its window's rectangle to the leaf's, and a
// flood after the chains follows each such leaf's rectangle, widened as often as new windows
// widen it. A rectangle covers more than its windows, so the walk then marks a leaf or two more,
// never fewer.
constexpr int EXACT_ENTRIES = 2;

// One leaf's entries in the walk numbered walkNumber.
struct LeafEntries {
    std::uint32_t walkNumber = 0;
    // Whether the leaf is on the walk's list of marked leaves.
    bool listed = false;
    // Where the leaf's portal sights start in the walk's table and how many there are; none
    // made yet while firstSight is negative.
    int firstSight = -1;
    int sightCount = 0;
    int exact = 0;
    // Whether the chain of portals being followed has passed the leaf.
    bool onChain = false;
    // The windows of the entries beyond the exact ones, joined, and the rectangle the flood
    // last followed from the leaf.
    bool pending = false;
    ScreenRect rect;
    bool followed = false;
    ScreenRect followedRect;
    bool queued = false;
};

// One portal of a leaf as the walk's eye sees it, worked out the first time the walk needs the
// leaf's portals: a leaf is entered several times in one walk, and the eye does not move.
struct PortalSight {
    const Portal* portal;
    BspNode* neighbour;
    // The neighbour's id, kept here so that a chain testing it against the chain flags does not
    // wait on the neighbour's node.
    int neighbourId;
    // Whether the eye is within NEAR_PORTAL_DISTANCE of the portal's polygon.
    bool near;
    // The bounds of the portal's corners on the screen, unbounded when a corner lies on or
    // behind the eye's plane.
    ScreenRect rect;
};

// What stays the same for one walk.
struct Walk {
    const BspTree& tree;
    Vector eye;
    // The camera's axes: right, up and the direction it looks in.
    Vector right;
    Vector up;
    Vector forward;
    // The frustum's four side planes, which bound every rectangle's pyramid, and the rectangle
    // they bound on the screen, which holds every rectangle of the walk.
    const ClipPlanes& sides;
    ScreenRect screen;
    std::vector<LeafEntries>& entries;
    // The leaves the flood has yet to follow, first in first out from index next.
    std::vector<BspNode*>& queue;
    // The sights of every leaf whose portals the walk has looked at, each leaf's together.
    std::vector<PortalSight>& sights;
    // The leaves marked so far, when the caller asked for them.
    std::vector<int>* marked;
    std::uint32_t number;
};

// The reference lasts until the next call, which may grow the table (a tree whose leaf ids run
// past its count).
LeafEntries& entriesOf(const Walk& walk, int leafId) {
    if (static_cast<size_t>(leafId) >= walk.entries.size()) {
        walk.entries.resize(static_cast<size_t>(leafId) + 1);
    }
    LeafEntries& entries = walk.entries[static_cast<size_t>(leafId)];
    if (entries.walkNumber != walk.number) {
        entries = LeafEntries{};
        entries.walkNumber = walk.number;
    }
    return entries;
}

void mark(const Walk& walk, BspNode& leaf) {
    leaf.visible = true;
    if (!walk.marked) {
        return;
    }
    LeafEntries& entries = entriesOf(walk, leaf.id);
    if (!entries.listed) {
        entries.listed = true;
        walk.marked->push_back(leaf.id);
    }
}

// Grid steps per unit of x / depth and y / depth.
constexpr float RECT_STEPS = 16.0f;

// The bounds of the corners' projections; unbounded when one lies on or behind the eye's plane.
template <typename V> ScreenRect cornerBounds(const Walk& walk, std::span<const V> corners) {
    ScreenRect rect{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()};
    for (const V& corner : corners) {
        const Vector toCorner = positionOf(corner) - walk.eye;
        const float depth = dotProduct(toCorner, walk.forward);
        if (depth <= 0.0f || depth * depth <= DEGENERATE_EDGE_SINE * DEGENERATE_EDGE_SINE *
                                                  dotProduct(toCorner, toCorner)) {
            return ScreenRect{};
        }
        const float perDepth = 1.0f / depth;
        const float x = dotProduct(toCorner, walk.right) * perDepth;
        const float y = dotProduct(toCorner, walk.up) * perDepth;
        rect = {std::min(rect.x0, x), std::min(rect.y0, y), std::max(rect.x1, x),
                std::max(rect.y1, y)};
    }
    return rect;
}

// Whether the two rectangles share a point (an unbounded one shares one with everything).
bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

bool bounded(const ScreenRect& rect) {
    return std::isfinite(rect.x0) && std::isfinite(rect.y0) && std::isfinite(rect.x1) &&
           std::isfinite(rect.y1);
}

ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Rounded outwards to a grid, so that the flood's rectangles grow in whole steps and a cycle of
// portals stops widening them after a few.
ScreenRect rounded(const ScreenRect& rect) {
    // A power of two: multiplying by its inverse is the exact division, without the divide.
    const float step = RECT_STEPS;
    const float size = 1.0f / RECT_STEPS;
    return {std::floor(rect.x0 * step) * size, std::floor(rect.y0 * step) * size,
            std::ceil(rect.x1 * step) * size, std::ceil(rect.y1 * step) * size};
}

// Projections that rounding may have put on the wrong side of a bound by less than this count
// as on it.
constexpr float RECT_MARGIN = 1.0f / 4096.0f;

// The window's extent on the screen, inside the frustum's, unrounded: a chain tests the portals
// beyond against it, and the tighter it is the more of them it turns away.
ScreenRect screenRect(const Walk& walk, const Window& window) {
    const ScreenRect bounds = cornerBounds(walk, window.loop());
    return intersection({bounds.x0 - RECT_MARGIN, bounds.y0 - RECT_MARGIN, bounds.x1 + RECT_MARGIN,
                         bounds.y1 + RECT_MARGIN},
                        walk.screen);
}

// The rectangle on the screen that the side planes bound, each through the eye: a plane whose
// normal n has n · p ≥ 0 inside bounds x / depth on one side when it has no part along up, and
// y / depth when it has none along right. A plane tilted otherwise bounds nothing here.
ScreenRect sideBounds(const ClipPlanes& sides, Vector right, Vector up, Vector forward) {
    ScreenRect rect;
    constexpr float TILT = 1e-3f;
    for (int k = 0; k < sides.count; ++k) {
        const Vector normal = sides.planes[k].normal;
        const float along = dotProduct(normal, forward);
        const float across = dotProduct(normal, right);
        const float upwards = dotProduct(normal, up);
        if (std::fabs(upwards) <= TILT * std::fabs(across)) {
            const float bound = -along / across;
            (across > 0.0f ? rect.x0 : rect.x1) = bound;
        } else if (std::fabs(across) <= TILT * std::fabs(upwards)) {
            const float bound = -along / upwards;
            (upwards > 0.0f ? rect.y0 : rect.y1) = bound;
        }
    }
    return rounded(rect);
}

// Marks the leaf, joins rect, rounded, to its pending rectangle and queues it when that now
// reaches beyond what the flood followed from it.
void widen(const Walk& walk, BspNode& leaf, const ScreenRect& rect) {
    {
        const LeafEntries& entries = entriesOf(walk, leaf.id);
        // The pending rectangle lies on the grid, so rounding a rectangle inside it stays inside,
        // and the leaf is already marked and queued or followed with all of it: the flood's
        // common case, a portal back into a leaf that has seen as much.
        if (entries.pending && contains(entries.rect, rect)) {
            return;
        }
    }
    mark(walk, leaf);
    LeafEntries& entries = entriesOf(walk, leaf.id);
    const ScreenRect grid = rounded(rect);
    entries.rect = entries.pending ? joined(entries.rect, grid) : grid;
    entries.pending = true;
    if (!entries.queued && !(entries.followed && contains(entries.followedRect, entries.rect))) {
        entries.queued = true;
        walk.queue.push_back(&leaf);
    }
}

// The pyramid from the eye through the rectangle, inside the frustum's sides.
void buildRectPlanes(const Walk& walk, const ScreenRect& rect, ClipPlanes& planes) {
    planes.count = walk.sides.count;
    std::copy_n(walk.sides.planes, walk.sides.count, planes.planes);
    const auto add = [&](float bound, const Vector& axis, float sign) {
        if (std::isfinite(bound)) {
            planes.planes[planes.count++] = {(axis - walk.forward * bound) * sign, walk.eye};
        }
    };
    add(rect.x0, walk.right, 1.0f);
    add(rect.x1, walk.right, -1.0f);
    add(rect.y0, walk.up, 1.0f);
    add(rect.y1, walk.up, -1.0f);
}

// Whether the camera is within NEAR_PORTAL_DISTANCE of the portal's polygon: of its plane, and
// of the region the polygon covers in it (each edge line moved outwards by the distance).
bool nearPortal(Vector eye, const Portal& portal) {
    // The header's inline form: this runs for every portal of every leaf a walk looks at.
    const Vector normal = loopNormal(portal.loop());
    const float normalSquared = dotProduct(normal, normal);
    if (normalSquared == 0.0f) {
        return false;
    }
    // Squared, so that the common case, a portal far from the eye, costs no root.
    const float distance = dotProduct(normal, eye - portal.vertices[0].position);
    if (distance * distance >= NEAR_PORTAL_DISTANCE * NEAR_PORTAL_DISTANCE * normalSquared) {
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

// A portal that a plane of the view has wholly behind or on it is dropped only when no corner of
// it lies on the plane's inner side. The side test's epsilon is a distance times the normal's
// length, and an edge plane's normal is a cross product that may be far shorter than unit
// length: a portal that shows in a sliver of a small window (seen nearly edge-on, or from an eye
// almost in its plane) then lies within the epsilon and counts as on the plane. Such a portal is
// cut instead by the plane with a normal of unit length, moved out by this distance, the
// epsilon: every corner on the inner side is then in front.
constexpr float VIEW_MARGIN = PLANE_EPSILON;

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
        const Plane& plane = view.planes[k];
        ClipResult result = clipPolygon<Vector>(window.loop(), plane, front, back);
        if (result == ClipResult::AllBack) {
            // Most portals dropped here have no corner inside.
            const bool inside = std::ranges::any_of(window.loop(), [&](const Vector& corner) {
                return dotProduct(corner - plane.point, plane.normal) > 0.0f;
            });
            if (!inside) {
                return false;
            }
            const Vector unit = plane.normal * (1.0f / magnitude(plane.normal));
            result = clipPolygon<Vector>(window.loop(), {unit, plane.point - unit * VIEW_MARGIN},
                                         front, back);
            if (result == ClipResult::AllBack) {
                return false;
            }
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

struct SightRange {
    int first;
    int count;
};

// The sights of the leaf's portals of keys 1 … portalCount that lead somewhere and have a
// polygon, made on the first call in a walk.
SightRange sightsOf(const Walk& walk, BspNode& leaf) {
    {
        const LeafEntries& entries = entriesOf(walk, leaf.id);
        if (entries.firstSight >= 0) {
            return {entries.firstSight, entries.sightCount};
        }
    }
    const int first = static_cast<int>(walk.sights.size());
    // Two passes: the walk along the list only notes each portal and asks for its corners and
    // its neighbour's node, so that those loads overlap the chase along the chain instead of
    // each waiting on the one before.
    leaf.portals.forEach([&](const Portal& portal) {
        if (portal.key > leaf.portalCount) {
            return false;
        }
        if (!portal.neighbourLeaf || portal.vertexCount() < 3) {
            return true;
        }
        __builtin_prefetch(portal.vertices.data());
        __builtin_prefetch(portal.neighbourLeaf);
        walk.sights.push_back({&portal, portal.neighbourLeaf, 0, false, ScreenRect{}});
        return true;
    });
    for (size_t i = static_cast<size_t>(first); i < walk.sights.size(); ++i) {
        PortalSight& sight = walk.sights[i];
        sight.neighbourId = sight.neighbour->id;
        sight.near = nearPortal(walk.eye, *sight.portal);
        sight.rect = cornerBounds(walk, sight.portal->loop());
    }
    LeafEntries& entries = entriesOf(walk, leaf.id);
    entries.firstSight = first;
    entries.sightCount = static_cast<int>(walk.sights.size()) - first;
    return {entries.firstSight, entries.sightCount};
}

void followPortal(const Walk& walk, const PortalSight& sight, const ClipPlanes& view,
                  const ScreenRect& rect, int depth);

// Marks the leaf and follows each of its portals that the view lets through; rect bounds the
// view on the screen. A leaf entered too often, or at the end of a chain as long as the stack
// allows, goes to the flood with rect instead.
void enterLeaf(const Walk& walk, BspNode& leaf, const ClipPlanes& view, const ScreenRect& rect,
               int depth) {
    mark(walk, leaf);
    if (depth >= MAX_WALK_DEPTH || ++entriesOf(walk, leaf.id).exact > EXACT_ENTRIES) {
        widen(walk, leaf, rect);
        return;
    }
    const SightRange sights = sightsOf(walk, leaf);
    entriesOf(walk, leaf.id).onChain = true;
    for (int i = sights.first; i < sights.first + sights.count; ++i) {
        // A copy: the walk beyond adds sights to the table, which may move it.
        const PortalSight sight = walk.sights[static_cast<size_t>(i)];
        followPortal(walk, sight, view, rect, depth);
    }
    entriesOf(walk, leaf.id).onChain = false;
}

void followPortal(const Walk& walk, const PortalSight& sight, const ClipPlanes& view,
                  const ScreenRect& rect, int depth) {
    // The view lies within rect on the screen: a portal wholly beside it is not clipped at all
    // (tested first, from the sight alone, as most portals a chain reaches are).
    if (!sight.near && !overlaps(sight.rect, rect)) {
        return;
    }
    BspNode* next = sight.neighbour;
    // A line of sight crosses each convex leaf at most once, so a chain that comes back to a
    // leaf it has passed shows nothing new; skipping it is also what ends cycles of portals.
    if (entriesOf(walk, sight.neighbourId).onChain) {
        return;
    }
    if (sight.near) {
        enterLeaf(walk, *next, view, rect, depth + 1);
        return;
    }
    Window window;
    if (!clipToView(*sight.portal, view, window)) {
        return;
    }
    ClipPlanes edges;
    buildEdgePlanes(walk.eye, window, edges);
    enterLeaf(walk, *next, edges, screenRect(walk, window), depth + 1);
}

// The flood: each queued leaf's rectangle followed through every portal, each neighbour widened
// by the part of the rectangle the portal covers: the portal's own rectangle cut by the leaf's,
// or for a portal reaching back past the eye's plane, the rectangle of its window clipped by the
// leaf's pyramid. Both cover the window, rounded outwards once from the portal's corners, so a
// rectangle never creeps past what its portals show. Rectangles only grow, in whole grid steps,
// and a leaf is queued again only when its own has grown past what was followed, so the flood
// ends.
void flood(const Walk& walk) {
    for (size_t next = 0; next < walk.queue.size(); ++next) {
        BspNode& leaf = *walk.queue[next];
        LeafEntries& entries = entriesOf(walk, leaf.id);
        entries.queued = false;
        const ScreenRect rect =
            entries.followed ? joined(entries.followedRect, entries.rect) : entries.rect;
        entries.followed = true;
        entries.followedRect = rect;
        // Made only for the first portal that needs clipping: most are bounded on the screen.
        ClipPlanes view;
        bool viewBuilt = false;
        const SightRange sights = sightsOf(walk, leaf);
        for (int i = sights.first; i < sights.first + sights.count; ++i) {
            const PortalSight sight = walk.sights[static_cast<size_t>(i)];
            BspNode& neighbour = *sight.neighbour;
            if (sight.near) {
                widen(walk, neighbour, rect);
                continue;
            }
            if (!overlaps(sight.rect, rect)) {
                continue;
            }
            if (bounded(sight.rect)) {
                widen(walk, neighbour, intersection(sight.rect, rect));
                continue;
            }
            if (!viewBuilt) {
                buildRectPlanes(walk, rect, view);
                viewBuilt = true;
            }
            Window window;
            if (clipToView(*sight.portal, view, window)) {
                widen(walk, neighbour, screenRect(walk, window));
            }
        }
    }
    walk.queue.clear();
}

} // namespace

void markVisibleLeaves(const BspTree& tree, int currentLeaf, const Object& camera,
                       const Frustum& frustum, std::vector<int>* marked) {
    if (marked) {
        marked->clear();
    }
    BspNode* leaf = findLeafNode(tree, currentLeaf);
    if (!leaf) {
        return;
    }
    const Vector eye = camera.position;
    // The walk's far plane lies the projection's far distance ahead of the camera.
    const Vector farPoint = eye - camera.zAxis() * static_cast<float>(frustum.farDistance);

    // The four side planes pass through the eye and the far plane through the far point; the
    // near plane is left out, so a portal just in front of the camera is never lost to it.
    ClipPlanes view;
    for (int k = FRUSTUM_RIGHT; k <= FRUSTUM_FAR; ++k) {
        view.planes[view.count++] = {frustum.planes[k].normal, k == FRUSTUM_FAR ? farPoint : eye};
    }
    ClipPlanes sides;
    for (int k = FRUSTUM_RIGHT; k <= FRUSTUM_TOP; ++k) {
        sides.planes[sides.count++] = view.planes[k];
    }
    // Kept from walk to walk, so that a steady frame allocates nothing.
    static std::vector<LeafEntries> entries;
    static std::vector<BspNode*> queue;
    static std::vector<PortalSight> sights;
    static std::uint32_t walkNumber = 0;
    if (entries.size() <= static_cast<size_t>(tree.leafCount)) {
        entries.resize(static_cast<size_t>(tree.leafCount) + 1);
    }
    sights.clear();
    const Vector up = camera.yAxis();
    const Vector right = crossProduct(up, camera.zAxis());
    const Vector forward = camera.zAxis() * -1.0f;
    const Walk walk{
        tree,    eye,   right,  up,     forward,     sides, sideBounds(sides, right, up, forward),
        entries, queue, sights, marked, ++walkNumber};
    enterLeaf(walk, *leaf, view, walk.screen, 0);
    flood(walk);
    if (marked) {
        std::sort(marked->begin(), marked->end());
    }
}
