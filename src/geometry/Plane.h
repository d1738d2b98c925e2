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
// them.
Vector linePlaneIntersection(Vector p1, Vector p2, const Plane& plane);

// The facing decision for a shape that lies in a plane: true when its normal points against the
// plane's normal. A normal at right angles to the plane's (only a degenerate shape has one)
// does not point against it.
bool facesAgainst(Vector normal, Vector planeNormal);
