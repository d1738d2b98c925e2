#include "world/Classify.h"

Vector intersectPlane(Vector p, Vector q, Vector planePoint, Vector planeNormal) {
    // The parameter is held in double precision: rounded to float, a crossing near a corner
    // lands just off the neighbouring plane and a later cut keeps a near-duplicate vertex.
    const double nx = planeNormal.x, ny = planeNormal.y, nz = planeNormal.z;
    const double num = nx * (double(planePoint.x) - p.x) + ny * (double(planePoint.y) - p.y) +
                       nz * (double(planePoint.z) - p.z);
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
    const double den = nx * dx + ny * dy + nz * dz;
    const double t = den == 0.0 ? 0.0 : num / den;
    return {float(p.x + t * dx), float(p.y + t * dy), float(p.z + t * dz)};
}

Vector intersectPlane(Vector p, Vector q, Polygon splitter) {
    return intersectPlane(p, q, splitter.vertices[0].position, splitter.faceNormal());
}

int facingDecision(Vector normal, Vector planeNormal) {
    const double d = double(normal.x) * planeNormal.x + double(normal.y) * planeNormal.y +
                     double(normal.z) * planeNormal.z;
    return d < 0.0 ? AllBack : AllFront;
}

namespace {

// The vertex where the edge prev→cur crosses the splitter's plane, with its texture
// coordinates interpolated by the distance along the edge.
Vertex crossingVertex(const Vertex& prev, const Vertex& cur, const Polygon& splitter) {
    Vertex crossing;
    crossing.position = intersectPlane(prev.position, cur.position, splitter);
    const float t =
        magnitude(crossing.position - prev.position) / magnitude(cur.position - prev.position);
    crossing.u = prev.u + t * (cur.u - prev.u);
    crossing.v = prev.v + t * (cur.v - prev.v);
    return crossing;
}

void setPiece(Polygon& piece, const Vertex& a, const Vertex& b, const Vertex& c) {
    piece.vertices[0] = a;
    piece.vertices[1] = b;
    piece.vertices[2] = c;
    piece.vertexCount = 3;
    piece.computeNormal();
}

} // namespace

int splitPolygon(Polygon polygon, Polygon splitter, Polygon* out, int* facingDecisions) {
    const Vector planePoint = splitter.vertices[0].position;
    const Vector planeNormal = splitter.faceNormal();

    int sides[3];
    int frontCount = 0;
    int backCount = 0;
    for (int i = 0; i < 3; ++i) {
        sides[i] = classifyPoint(polygon.vertices[i].position, planePoint, planeNormal);
        frontCount += sides[i] != Back;
        backCount += sides[i] != Front;
    }
    if (sides[0] == OnPlane && sides[1] == OnPlane && sides[2] == OnPlane) {
        if (facingDecisions) {
            ++*facingDecisions;
        }
        return facingDecision(polygon.faceNormal(), planeNormal);
    }
    if (frontCount == 3) {
        return AllFront;
    }
    if (backCount == 3) {
        return AllBack;
    }

    // The plane has a vertex strictly on each side: cut, walking the edges 2→0, 0→1, 1→2.
    Vertex front[4];
    Vertex back[4];
    int f = 0;
    int b = 0;
    int prev = 2;
    for (int cur = 0; cur < 3; ++cur) {
        const Vertex& p = polygon.vertices[prev];
        const Vertex& c = polygon.vertices[cur];
        if (sides[cur] == Front) {
            if (sides[prev] == Back) {
                front[f++] = back[b++] = crossingVertex(p, c, splitter);
            }
            front[f++] = c;
        } else if (sides[cur] == OnPlane) {
            front[f++] = c;
            back[b++] = c;
        } else {
            if (sides[prev] == Front) {
                front[f++] = back[b++] = crossingVertex(p, c, splitter);
            }
            back[b++] = c;
        }
        prev = cur;
    }

    if (f == 4) {
        if (out) {
            setPiece(out[0], front[0], front[1], front[2]);
            setPiece(out[1], front[0], front[2], front[3]);
            setPiece(out[2], back[0], back[1], back[2]);
        }
        return TwoFrontOneBack;
    }
    if (b == 4) {
        if (out) {
            setPiece(out[0], front[0], front[1], front[2]);
            setPiece(out[1], back[0], back[1], back[2]);
            setPiece(out[2], back[0], back[2], back[3]);
        }
        return OneFrontTwoBack;
    }
    if (out) {
        setPiece(out[0], front[0], front[1], front[2]);
        setPiece(out[1], back[0], back[1], back[2]);
    }
    return OneFrontOneBack;
}
