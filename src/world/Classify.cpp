/*
 * Cuts a triangle by a plane and rebuilds the parts as triangles. clipPolygon fills a front and a
 * back loop, with crossingVertex supplying the texture coordinates at the cut, and splitPolygon
 * fans each loop from its corner 0 through setPiece. Front pieces are stored before back pieces.
 */
#include "world/Classify.h"

#include "geometry/ConvexPolygon.h"

namespace {

// A cut triangle's pieces: a plane through it leaves at most four corners on either side.
using TrianglePiece = ConvexPolygon<Vertex, 4>;

// The crossing of the edge from→to, with its texture coordinates interpolated by the distance
// along the edge.
Vertex crossingVertex(const Vertex& from, const Vertex& to, Vector position) {
    Vertex crossing;
    crossing.position = position;
    // A crossing 2 units along an 8-unit edge gives t = 0.25, so u from 0 to 4 becomes 1.
    const float t =
        magnitude(crossing.position - from.position) / magnitude(to.position - from.position);
    crossing.u = from.u + t * (to.u - from.u);
    crossing.v = from.v + t * (to.v - from.v);
    return crossing;
}

// Leaves scale, shift, rotation and texture alone: they come from the copy already in the entry.
void setPiece(Polygon& piece, const Vertex& a, const Vertex& b, const Vertex& c) {
    piece.vertices[0] = a;
    piece.vertices[1] = b;
    piece.vertices[2] = c;
    piece.vertexCount = 3;
    piece.computeNormal();
}

} // namespace

SplitResult splitPolygon(const Polygon& polygon, const Polygon& splitter, Polygon* out,
                         int* facingDecisions) {
    TrianglePiece front;
    TrianglePiece back;
    switch (clipPolygon<Vertex>(polygon.vertices, splitter.plane(), front, back, crossingVertex,
                                facingDecisions)) {
    case ClipResult::AllFront:
        return SplitResult::AllFront;
    case ClipResult::AllBack:
        return SplitResult::AllBack;
    case ClipResult::Spanning:
        break;
    }
    const Vertex* f = front.vertices;
    const Vertex* b = back.vertices;
    if (front.count == 4) {
        if (out) {
            setPiece(out[0], f[0], f[1], f[2]);
            // Shares the diagonal f[0]–f[2] with out[0] and keeps the loop's winding, so both
            // normals point the same way.
            setPiece(out[1], f[0], f[2], f[3]);
            setPiece(out[2], b[0], b[1], b[2]);
        }
        return SplitResult::TwoFrontOneBack;
    }
    if (back.count == 4) {
        if (out) {
            setPiece(out[0], f[0], f[1], f[2]);
            setPiece(out[1], b[0], b[1], b[2]);
            setPiece(out[2], b[0], b[2], b[3]);
        }
        return SplitResult::OneFrontTwoBack;
    }
    // Three corners on each side: the plane runs through a corner.
    if (out) {
        setPiece(out[0], f[0], f[1], f[2]);
        setPiece(out[1], b[0], b[1], b[2]);
    }
    return SplitResult::OneFrontOneBack;
}
