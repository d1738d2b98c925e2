// Collide-and-slide: the camera is a sphere of radius 1 that may not pass through the level's
// polygons. The step the camera made this frame is tested against every polygon; the sphere is
// stopped just short of the first one it would touch and the rest of the step slides along that
// surface, pass after pass, until a remaining step touches nothing.
#pragma once

#include "math/Vector.h"

struct Polygon;

// The record every pass reads and updates. The caller fills velocity and sourcePoint; the rest is
// working state.
struct CollisionPacket {
    // The movement of this pass, from sourcePoint to the wanted end point.
    Vector velocity;
    // Sphere centre at the start of the pass.
    Vector sourcePoint;
    bool foundCollision = false;
    // Distance along the step's direction to the nearest hit found so far.
    float nearestDistance = 0.0f;
    // The point on the nearest polygon that the sphere touches first.
    Vector intersectionPoint;
    // How a sphere that misses a triangle's inside meets its edges. Unset, from the edge point
    // nearest where the sphere meets the plane, as the built-in level's broad walls always
    // were; set, by sweeping the sphere against each edge and corner, which the ledges, steps
    // and narrow faces of a level file need: the nearest-point guess misses an edge the sphere
    // reaches at a slant and lets it sink into the ledge.
    bool sweptEdges = false;
};

inline constexpr float SPHERE_RADIUS = 1.0f;
// Gap left between the sphere and the surface it hits.
inline constexpr float VERY_CLOSE_DISTANCE = 0.05f;
// Radians: how far the three angles around a point may miss a full turn for it to count as
// inside a triangle.
inline constexpr float INSIDE_TRIANGLE_TOLERANCE = 0.005f;

// Passes one step may take. A real step needs one pass per surface it slides onto (a wall, the
// floor, a second wall in a corner: three or four); only a sphere wedged between surfaces closer
// than its diameter slides back and forth for ever. Past this many passes the sphere stays at the
// last point the passes stopped it at, which lies short of every surface it touched.
inline constexpr int MAX_SLIDE_PASSES = 16;

// Ray origin + t·direction against the plane; t is in units of direction's length, −1 when the
// ray runs exactly parallel to the plane.
float intersectRayPlane(Vector origin, Vector direction, Vector planeOrigin, Vector planeNormal);

// Distance along the unit direction from origin to the sphere's surface, −1 when the ray's line
// misses the sphere.
float intersectRaySphere(Vector origin, Vector direction, Vector centre, float radius);

// True when the angles the triangle's corners make around p add up to a full turn.
bool pointInTriangle(Vector p, Vector a, Vector b, Vector c);

Vector closestPointOnSegment(Vector a, Vector b, Vector p);
// The closest point on the triangle's edges A–C, C–B, B–A; of equally close ones the first.
Vector closestPointOnTriangle(Vector a, Vector b, Vector c, Vector p);

// Scales a non-zero v to the given length.
void setLength(Vector& v, float length);

// Moves the sphere from packet.sourcePoint towards position (packet.velocity must be
// position − sourcePoint) and corrects position in place to where the sphere ends. Returns the
// number of passes taken, 1 when the step touched nothing.
int collideAndSlide(const Polygon* polygons, int polygonCount, Vector& position,
                    CollisionPacket& packet);

// The camera's step of one frame, from previousPosition to position, corrected in place.
void collideCameraStep(const Polygon* polygons, int polygonCount, Vector previousPosition,
                       Vector& position, bool sweptEdges = false);
