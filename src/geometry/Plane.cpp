#include "geometry/Plane.h"

Vector intersectPlane(Vector p, Vector q, const Plane& plane) {
    // The parameter is held in double precision: rounded to float, a crossing near a corner
    // lands just off the neighbouring plane and a later cut keeps a near-duplicate vertex.
    const double nx = plane.normal.x, ny = plane.normal.y, nz = plane.normal.z;
    const double num = nx * (double(plane.point.x) - p.x) + ny * (double(plane.point.y) - p.y) +
                       nz * (double(plane.point.z) - p.z);
    const double dx = double(q.x) - p.x, dy = double(q.y) - p.y, dz = double(q.z) - p.z;
    const double den = nx * dx + ny * dy + nz * dz;
    const double t = den == 0.0 ? 0.0 : num / den;
    return {float(p.x + t * dx), float(p.y + t * dy), float(p.z + t * dz)};
}

bool facesAgainst(Vector normal, Vector planeNormal) {
    const double d = double(normal.x) * planeNormal.x + double(normal.y) * planeNormal.y +
                     double(normal.z) * planeNormal.z;
    return d < 0.0;
}
