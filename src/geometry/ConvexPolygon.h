// Convex polygons as vertex loops of fixed capacity, their side of a plane, and the one routine
// that cuts them by a plane. The loop's vertices are whole Vertex records or bare positions;
// the face normal of a loop is (V1 − V0) × (V2 − V0), not normalised.
#pragma once

#include "geometry/Plane.h"
#include "geometry/Vertex.h"

#include <span>
#include <type_traits>

// Capacity of a cut piece: the scratch a cut writes into is fixed, so that cutting allocates
// nothing.
inline constexpr int MAX_PORTAL_VERTICES = 100;

template <typename V, int CAPACITY = MAX_PORTAL_VERTICES> struct ConvexPolygon {
    int count = 0;
    // Left unset until written: most cuts find the polygon on one side and write nothing, and
    // setting a hundred vertices first would cost more than the cut.
    union {
        V vertices[CAPACITY];
    };

    ConvexPolygon() {}
    std::span<const V> loop() const { return {vertices, static_cast<size_t>(count)}; }
};

inline const Vector& positionOf(const Vertex& vertex) {
    return vertex.position;
}
inline const Vector& positionOf(const Vector& position) {
    return position;
}

// (V1 − V0) × (V2 − V0); zero for a loop of fewer than three vertices.
template <typename V> Vector loopNormal(std::span<const V> loop) {
    if (loop.size() < 3) {
        return {};
    }
    const Vector v0 = positionOf(loop[0]);
    return crossProduct(positionOf(loop[1]) - v0, positionOf(loop[2]) - v0);
}

// Front: every vertex in front of the plane or on it; Back: every vertex behind it or on it;
// OnPlane: every vertex on it (an empty loop included); Spanning: vertices strictly on both
// sides.
enum class PolygonSide { Front, Back, OnPlane, Spanning };

template <typename V> PolygonSide classifyPolygon(std::span<const V> loop, const Plane& plane) {
    const size_t count = loop.size();
    size_t front = 0;
    size_t back = 0;
    for (const V& vertex : loop) {
        const Side side = classifyPoint(positionOf(vertex), plane);
        front += side != Side::Back;
        back += side != Side::Front;
    }
    if (front == count && back == count) {
        return PolygonSide::OnPlane;
    }
    if (front == count) {
        return PolygonSide::Front;
    }
    return back == count ? PolygonSide::Back : PolygonSide::Spanning;
}

enum class ClipResult { AllFront, AllBack, Spanning };

// A crossing made by a cut: all of it zero but its position.
inline Vertex crossingAt(const Vertex&, const Vertex&, Vector position) {
    Vertex crossing{};
    crossing.position = position;
    return crossing;
}
inline Vector crossingAt(const Vector&, const Vector&, Vector position) {
    return position;
}

// Cuts the convex loop by the plane, whose front side is the one the normal points to.
//
// A loop lying in the plane gets the facing decision: AllBack when its normal points against
// the plane's, AllFront otherwise (facingDecisions, when not null, counts these). A loop with
// every vertex in front or on the plane is AllFront, one with every vertex behind or on it
// AllBack; the pieces are then not written. Otherwise the edges are walked from the last vertex
// to vertex 0 onwards: a vertex on the plane goes to both pieces, and where an edge goes from
// one strict side to the other, the crossing that makeCrossing(from, to, position) builds goes
// to both; the result is Spanning, the pieces in front and back.
//
// Overflow: a cut whose piece would need more vertices than the capacity, or a loop longer than
// the capacity, is not made; the loop is reported AllFront, kept whole on the front side, the
// side every caller keeps. That only ever widens what a caller keeps, and why that is safe:
// - the portal walk keeps a wider window and draws a leaf too many, never one too few;
// - clipping a portal copy to its leaves leaves the copy wider, which again only widens views;
// - the cover test cuts with the normal pointing out of the cover, so an uncut piece counts
//   as uncovered and the portal stays;
// - the portal build leaves the fragment uncut across that node plane; each cut adds at most
//   one corner to a quad of four, so only an opening with close to MAX_PORTAL_VERTICES node
//   planes around it can get there;
// - a triangle cut for the BSP (capacity 4) never overflows.
template <typename V, int CAPACITY, typename MakeCrossing>
ClipResult clipPolygon(std::span<const std::type_identity_t<V>> loop, const Plane& plane,
                       ConvexPolygon<V, CAPACITY>& front, ConvexPolygon<V, CAPACITY>& back,
                       MakeCrossing makeCrossing, int* facingDecisions = nullptr) {
    const int count = static_cast<int>(loop.size());
    if (count > CAPACITY) {
        return ClipResult::AllFront;
    }
    Side sides[CAPACITY];
    int frontCount = 0;
    int backCount = 0;
    for (int i = 0; i < count; ++i) {
        sides[i] = classifyPoint(positionOf(loop[i]), plane);
        frontCount += sides[i] != Side::Back;
        backCount += sides[i] != Side::Front;
    }
    if (frontCount == count && backCount == count) {
        if (facingDecisions) {
            ++*facingDecisions;
        }
        return facesAgainst(loopNormal(loop), plane.normal) ? ClipResult::AllBack
                                                            : ClipResult::AllFront;
    }
    if (frontCount == count) {
        return ClipResult::AllFront;
    }
    if (backCount == count) {
        return ClipResult::AllBack;
    }

    front.count = 0;
    back.count = 0;
    bool overflow = false;
    const auto append = [&overflow](ConvexPolygon<V, CAPACITY>& piece, const V& vertex) {
        if (piece.count == CAPACITY) {
            overflow = true;
            return;
        }
        piece.vertices[piece.count++] = vertex;
    };
    for (int i = 0, previous = count - 1; i < count; previous = i++) {
        const Side side = sides[i];
        const Side previousSide = sides[previous];
        if ((side == Side::Front && previousSide == Side::Back) ||
            (side == Side::Back && previousSide == Side::Front)) {
            const V crossing = makeCrossing(
                loop[previous], loop[i],
                intersectPlane(positionOf(loop[previous]), positionOf(loop[i]), plane));
            append(front, crossing);
            append(back, crossing);
        }
        if (side != Side::Back) {
            append(front, loop[i]);
        }
        if (side != Side::Front) {
            append(back, loop[i]);
        }
    }
    return overflow ? ClipResult::AllFront : ClipResult::Spanning;
}

// The same with crossings that are zero but for their position.
template <typename V, int CAPACITY>
ClipResult clipPolygon(std::span<const std::type_identity_t<V>> loop, const Plane& plane,
                       ConvexPolygon<V, CAPACITY>& front, ConvexPolygon<V, CAPACITY>& back) {
    return clipPolygon(loop, plane, front, back, [](const V& from, const V& to, Vector position) {
        return crossingAt(from, to, position);
    });
}
