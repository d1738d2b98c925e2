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

int classifyPoint(Vector point, Vector planePoint, Vector planeNormal);

// Where the segment P→Q meets the splitter's plane (unclamped); P itself when parallel.
Vector intersectPlane(Vector p, Vector q, Polygon splitter);

// Classifies the polygon against the splitter's plane and, when out is not null, writes the
// pieces of a cut into out[0..2], which the caller has filled with copies of the polygon.
int splitPolygon(Polygon polygon, Polygon splitter, Polygon* out);
