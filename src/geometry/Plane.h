// The plane every geometric test of the engine is made against: a normal, of any length and not
// normalised, and a point on the plane. classifyPoint is the engine's one side-of-plane test;
// PLANE_EPSILON applies to the distance times the normal's length.
#pragma once

#include "math/Vector.h"

inline constexpr float PLANE_EPSILON = 0.01f;

// Front is the side the normal points to.
enum class Side { Front, Back, OnPlane };

struct Plane {
    Vector normal;
    Vector point;
};

// Front when the point lies more than PLANE_EPSILON on the side the normal points to (measured
// as (plane.point − point) · plane.normal < −PLANE_EPSILON), Back when it lies that far on the
// other side, OnPlane otherwise. Defined here: every inner loop of the engine calls it.
inline Side classifyPoint(Vector point, const Plane& plane) {
    const float d = dotProduct(plane.point - point, plane.normal);
    if (d < -PLANE_EPSILON) {
        return Side::Front;
    }
    if (d > PLANE_EPSILON) {
        return Side::Back;
    }
    return Side::OnPlane;
}

// Where the line through p and q meets the plane (the parameter is not limited to the segment);
// p itself when the line is parallel to the plane.
Vector intersectPlane(Vector p, Vector q, const Plane& plane);

// The same line in single precision, solved for y when the line is vertical: bullets and
// particles hit walls through it, and the decals and sparks of the engine sit where it puts
// them. Defined here: the particles call it for every step that ends behind a wall.
inline Vector linePlaneIntersection(Vector p1, Vector p2, const Plane& plane) {
    const Vector n = plane.normal;
    const float d = -dotProduct(plane.point, n);
    if (p1.x == p2.x && p1.z == p2.z) {
        return {p1.x, -(n.x * p1.x + n.z * p1.z + d) / n.y, p1.z};
    }
    const float t = -(dotProduct(n, p2) + d) / (dotProduct(n, p1) - dotProduct(n, p2));
    return {(1.0f - t) * p2.x + t * p1.x, (1.0f - t) * p2.y + t * p1.y,
            (1.0f - t) * p2.z + t * p1.z};
}

// The facing decision for a shape that lies in a plane: true when its normal points against the
// plane's normal. A normal at right angles to the plane's (only a degenerate shape has one)
// does not point against it.
bool facesAgainst(Vector normal, Vector planeNormal);
