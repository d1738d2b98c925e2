// The level compiler's geometry in map space, in double precision: planes kept once in a table
// and convex polygons (windings) cut by them. Map planes span thousands of units; float would
// move a corner by a sizeable part of a unit, enough to open cracks between brushes.
#pragma once

#include "math/Vector3d.h"

#include <unordered_map>
#include <vector>

// Points closer to a plane than this (map units) lie on it.
inline constexpr double ON_EPSILON = 0.01;

// normal · p − distance > 0 on the front side.
struct LevelPlane {
    Vector3d normal;
    double distance = 0.0;
    // 0, 1, 2: the normal is ± that axis exactly; 3: any other direction.
    int type = 3;
};

// Every plane of the level once. Planes come in pairs: plane n ^ 1 is plane n facing the other
// way, and the even one of a pair faces along the positive side of its largest normal component
// (of two nearly as large, the one its first face gave).
class PlaneTable {
public:
    // The number of the plane, added when it is new. Normals close to an axis are snapped to it
    // and distances close to a whole number to that number, so that faces an editor wrote on
    // one plane meet there exactly.
    int findPlane(Vector3d normal, double distance);
    const LevelPlane& operator[](int number) const { return planes[number]; }
    int size() const { return static_cast<int>(planes.size()); }

private:
    std::vector<LevelPlane> planes;
    // Even plane numbers by their distance rounded down to a whole unit.
    std::unordered_multimap<long long, int> byDistance;
};

// Signed distance of the point from the plane.
inline double planeDistance(const LevelPlane& plane, const Vector3d& point) {
    return dot(plane.normal, point) - plane.distance;
}

// The child of a tree node on the plane that holds the point: 0, the front, for a point in
// front of the plane or on it, else 1. Every search of the compiler's trees goes by this one
// rule, so that a leaf found for a point agrees with the portals and faces the tree gave it.
inline int pointChild(const LevelPlane& plane, const Vector3d& point) {
    return planeDistance(plane, point) >= 0.0 ? 0 : 1;
}

struct Bounds {
    Vector3d mins{1e300, 1e300, 1e300};
    Vector3d maxs{-1e300, -1e300, -1e300};

    void add(const Vector3d& p);
    void add(const Bounds& other);
    bool empty() const { return mins.x > maxs.x; }
    // Whether the boxes overlap or touch, each widened by margin.
    bool overlaps(const Bounds& other, double margin) const;
    Vector3d centre() const { return (mins + maxs) * 0.5; }
};

// Where a winding lies against a plane.
enum class PlaneSide { Front, Back, On, Cross };

// A convex polygon; its points run counter-clockwise seen from the side its plane faces, so
// that (p1 − p0) × (p2 − p0) points along the plane's normal.
struct Winding {
    std::vector<Vector3d> points;

    bool empty() const { return points.size() < 3; }
    Bounds bounds() const;
    Vector3d centre() const;
    double area() const;
    PlaneSide side(const LevelPlane& plane, double epsilon = ON_EPSILON) const;
    Winding reversed() const;
    // Drops points that add no corner: those within COLLINEAR_DISTANCE of the line through their
    // neighbours, which cutting leaves on the edges. Any three points left then span the plane.
    void removeCollinearPoints();
};

inline constexpr double COLLINEAR_DISTANCE = 1.0e-4;

// A square on the plane, centred on the point of the plane nearest to centre, reaching radius
// in each direction from it.
Winding baseWinding(const LevelPlane& plane, const Vector3d& centre, double radius);

// Cuts the winding by the plane; points within epsilon of it go to both pieces. A piece that
// would be empty is left empty. Crossing points on an axial plane get its coordinate exactly.
void splitWinding(const Winding& winding, const LevelPlane& plane, double epsilon, Winding& front,
                  Winding& back);

// Keeps the part of the winding in front of the plane (all of it when it lies on the plane).
void clipWinding(Winding& winding, const LevelPlane& plane, double epsilon = ON_EPSILON);
