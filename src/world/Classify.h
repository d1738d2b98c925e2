// The plane operations the whole engine is built on: which side of a plane a point lies,
// where a segment crosses a polygon's plane, and cutting a triangle by a splitter's plane.
// A plane is a point on it and an unnormalised normal; PLANE_EPSILON applies to the distance
// times the normal's length.
#pragma once

#include "world/Polygon.h"

inline constexpr float PLANE_EPSILON = 0.01f;

// classifyPoint results.
inline constexpr int Front = 1;
inline constexpr int Back = -1;
inline constexpr int OnPlane = 0;

// splitPolygon results (AllFront and AllBack are shared with the portal code).
inline constexpr int AllFront = 0;
inline constexpr int AllBack = 1;
inline constexpr int TwoFrontOneBack = 2;
inline constexpr int OneFrontTwoBack = 3;
inline constexpr int OneFrontOneBack = 4;

// Front when the point lies more than PLANE_EPSILON on the side the normal points to (measured
// as (planePoint − point) · planeNormal < −PLANE_EPSILON), Back when it lies that far on the
// other side, OnPlane otherwise. Defined here: every inner loop of the engine calls it.
inline int classifyPoint(Vector point, Vector planePoint, Vector planeNormal) {
    const float d = dotProduct(planePoint - point, planeNormal);
    if (d < -PLANE_EPSILON) {
        return Front;
    }
    if (d > PLANE_EPSILON) {
        return Back;
    }
    return OnPlane;
}

// Where the segment P→Q meets the splitter's plane (unclamped); P itself when parallel.
Vector intersectPlane(Vector p, Vector q, Polygon splitter);
// The same for a plane given as a point and a normal.
Vector intersectPlane(Vector p, Vector q, Vector planePoint, Vector planeNormal);

// The facing decision for a polygon or portal that lies in a plane: AllBack when its normal
// points against the plane's normal, AllFront when it points the same way. A normal at right
// angles to the plane's (only a degenerate shape has one) gets no verdict, which counts as
// AllFront. Splitting, splitPortal, portalBehind and the portal blocking test all use it.
int facingDecision(Vector normal, Vector planeNormal);

// Classifies the polygon against the splitter's plane and, when out is not null, writes the
// pieces of a cut into out[0..2], which the caller has filled with copies of the polygon.
// When facingDecisions is not null it is increased for every facing decision taken.
int splitPolygon(Polygon polygon, Polygon splitter, Polygon* out, int* facingDecisions = nullptr);
