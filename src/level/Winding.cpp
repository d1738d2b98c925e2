#include "level/Winding.h"

#include <cmath>

namespace {

// A normal component this close to ±1 is taken as the axis itself.
constexpr double AXIS_SNAP = 1.0e-9;
// A distance this close to a whole number is taken as it.
constexpr double DISTANCE_SNAP = 1.0e-6;
// Two planes are the same when their normals agree to this in each component and their
// distances to DISTANCE_MATCH.
constexpr double NORMAL_MATCH = 1.0e-6;
// Must stay below one unit, because findPlane searches only the whole-unit buckets next to a
// distance's own.
constexpr double DISTANCE_MATCH = 1.0e-3;

// The exact comparison relies on snapNormal having run first, which turns nearly axial normals
// into exactly ±1.
int planeType(const Vector3d& normal) {
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(normal[axis]) == 1.0) {
            return axis;
        }
    }
    return 3;
}

void snapNormal(Vector3d& normal) {
    double* components[3] = {&normal.x, &normal.y, &normal.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(std::fabs(*components[axis]) - 1.0) < AXIS_SNAP) {
            const double sign = *components[axis] > 0 ? 1.0 : -1.0;
            // The other two components are cleared as well, so (1e-12, 0, -0.9999999999) becomes
            // exactly (0, 0, -1).
            normal = Vector3d{};
            *(axis == 0 ? &normal.x : axis == 1 ? &normal.y : &normal.z) = sign;
            return;
        }
    }
}

// Whether the normal faces along the positive side of its largest component (the first one
// on ties): the even plane of a pair.
bool facesPositive(const Vector3d& normal) {
    int largest = 0;
    for (int axis = 1; axis < 3; ++axis) {
        if (std::fabs(normal[axis]) > std::fabs(normal[largest])) {
            largest = axis;
        }
    }
    return normal[largest] > 0;
}

bool samePlane(const LevelPlane& plane, const Vector3d& normal, double distance) {
    return std::fabs(plane.normal.x - normal.x) < NORMAL_MATCH &&
           std::fabs(plane.normal.y - normal.y) < NORMAL_MATCH &&
           std::fabs(plane.normal.z - normal.z) < NORMAL_MATCH &&
           std::fabs(plane.distance - distance) < DISTANCE_MATCH;
}

} // namespace

// The table is searched for the even plane of the pair, and the direction asked for is put back in
// the returned number. In an empty table, normal (0, 0, -1) with distance -64 is flipped to (0, 0,
// 1) and 64, stored as plane 0, and returned as 1. A later call with (0, 0, 1) and 64 returns 0.
int PlaneTable::findPlane(Vector3d normal, double distance) {
    // The distance is not rescaled along with the normal, so it must already be the one for the
    // unit normal.
    normal = normalized(normal);
    snapNormal(normal);
    const double whole = std::round(distance);
    if (std::fabs(distance - whole) < DISTANCE_SNAP) {
        distance = whole;
    }
    const bool flip = !facesPositive(normal);
    if (flip) {
        normal = -normal;
        distance = -distance;
    }
    // Where two components of the normal are nearly as large, the two normals that one plane
    // gets from different faces may choose different even planes: the pair is looked for both
    // ways round.
    for (const bool reversed : {false, true}) {
        const Vector3d n = reversed ? -normal : normal;
        const double d = reversed ? -distance : distance;
        const auto key = static_cast<long long>(std::floor(d));
        // Matching distances can fall on either side of a whole unit: 63.9996 is in bucket 63 and
        // 64.0003 in bucket 64, yet they differ by less than DISTANCE_MATCH.
        for (long long k = key - 1; k <= key + 1; ++k) {
            const auto range = byDistance.equal_range(k);
            for (auto it = range.first; it != range.second; ++it) {
                if (samePlane(planes[it->second], n, d)) {
                    // Two reversals cancel out: the odd plane is meant only when exactly one of
                    // flip and reversed holds.
                    return it->second + (flip != reversed ? 1 : 0);
                }
            }
        }
    }
    const auto key = static_cast<long long>(std::floor(distance));
    // Planes are only added in pairs, so the size is even here and n ^ 1 reaches the partner. Only
    // the even one is indexed.
    const int number = size();
    const int type = planeType(normal);
    planes.push_back({normal, distance, type});
    planes.push_back({-normal, -distance, type});
    byDistance.emplace(key, number);
    return number + (flip ? 1 : 0);
}

namespace {

// std::fmin and std::fmax as the C library gives them (the second when the two are equal, the
// first when the second is not a number), without its call: boxes grow in the compiler's
// innermost loops.
double lower(double a, double b) {
    return a < b || b != b ? a : b;
}

double higher(double a, double b) {
    return a > b || b != b ? a : b;
}

} // namespace

void Bounds::add(const Vector3d& p) {
    mins = {lower(mins.x, p.x), lower(mins.y, p.y), lower(mins.z, p.z)};
    maxs = {higher(maxs.x, p.x), higher(maxs.y, p.y), higher(maxs.z, p.z)};
}

void Bounds::add(const Bounds& other) {
    // An empty box still holds its ±1e300 start values, and adding those as points would blow this
    // box up.
    if (!other.empty()) {
        add(other.mins);
        add(other.maxs);
    }
}

bool Bounds::overlaps(const Bounds& other, double margin) const {
    return mins.x <= other.maxs.x + margin && other.mins.x <= maxs.x + margin &&
           mins.y <= other.maxs.y + margin && other.mins.y <= maxs.y + margin &&
           mins.z <= other.maxs.z + margin && other.mins.z <= maxs.z + margin;
}

Bounds Winding::bounds() const {
    Bounds b;
    for (const Vector3d& p : points) {
        b.add(p);
    }
    return b;
}

// The mean of the points, not the centroid of the area: extra points along an edge pull it towards
// that edge.
Vector3d Winding::centre() const {
    Vector3d sum;
    for (const Vector3d& p : points) {
        sum += p;
    }
    return points.empty() ? sum : sum * (1.0 / static_cast<double>(points.size()));
}

// Each cross product is twice the area of one triangle of the fan from point 0. A 2 by 2 square
// sums two of length 4 and gives 0.5 * 8 = 4.
double Winding::area() const {
    Vector3d sum;
    for (size_t i = 2; i < points.size(); ++i) {
        sum += cross(points[i - 1] - points[0], points[i] - points[0]);
    }
    return 0.5 * length(sum);
}

// Points within epsilon have no say: distances 0.005 and 3 with epsilon 0.01 give Front. A winding
// without points gives On.
PlaneSide Winding::side(const LevelPlane& plane, double epsilon) const {
    bool front = false;
    bool back = false;
    for (const Vector3d& p : points) {
        const double d = planeDistance(plane, p);
        front = front || d > epsilon;
        back = back || d < -epsilon;
    }
    if (front && back) {
        return PlaneSide::Cross;
    }
    return front ? PlaneSide::Front : (back ? PlaneSide::Back : PlaneSide::On);
}

Winding Winding::reversed() const {
    return {{points.rbegin(), points.rend()}};
}

// Dropping a point gives its neighbours a new line to be measured against, so passes repeat until
// one removes nothing. The last three points stay even if they are collinear.
void Winding::removeCollinearPoints() {
    bool removed = true;
    while (removed && points.size() > 3) {
        removed = false;
        for (size_t i = 0; i < points.size() && points.size() > 3; ++i) {
            const Vector3d& previous = points[(i + points.size() - 1) % points.size()];
            const Vector3d& next = points[(i + 1) % points.size()];
            const Vector3d line = next - previous;
            const double span = length(line);
            const double off = span > 0 ? length(cross(points[i] - previous, line)) / span
                                        : length(points[i] - previous);
            if (off < COLLINEAR_DISTANCE) {
                points.erase(points.begin() + static_cast<long>(i));
                removed = true;
            }
        }
    }
}

Winding baseWinding(const LevelPlane& plane, const Vector3d& centre, double radius) {
    const Vector3d& n = plane.normal;
    // Any direction not along the normal gives the square's first edge.
    const Vector3d helper = std::fabs(n.z) > 0.6 ? Vector3d{1, 0, 0} : Vector3d{0, 0, 1};
    // The 0.6 threshold keeps the cross product at least 0.6 long for a unit normal, so
    // normalizing it is well conditioned.
    const Vector3d u = normalized(cross(helper, n)) * radius;
    // Already radius long, as n is a unit vector at right angles to u.
    const Vector3d v = cross(n, u);
    const Vector3d origin = centre - n * planeDistance(plane, centre);
    // u × v points along n, so this order runs counter-clockwise seen from the front.
    return {{origin - u - v, origin + u - v, origin + u + v, origin - u + v}};
}

void splitWinding(const Winding& winding, const LevelPlane& plane, double epsilon, Winding& front,
                  Winding& back) {
    // The outputs are cleared before the input is read, so neither may be the winding being cut.
    front.points.clear();
    back.points.clear();
    const size_t count = winding.points.size();
    if (count == 0) {
        return;
    }
    std::vector<double> distances(count);
    std::vector<int> sides(count);
    bool anyFront = false;
    bool anyBack = false;
    for (size_t i = 0; i < count; ++i) {
        distances[i] = planeDistance(plane, winding.points[i]);
        sides[i] = distances[i] > epsilon ? 1 : (distances[i] < -epsilon ? -1 : 0);
        anyFront = anyFront || sides[i] > 0;
        anyBack = anyBack || sides[i] < 0;
    }
    // A winding lying wholly on the plane also ends here and goes to the front only.
    if (!anyBack) {
        front = winding;
        return;
    }
    if (!anyFront) {
        back = winding;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const Vector3d& p = winding.points[i];
        if (sides[i] >= 0) {
            front.points.push_back(p);
        }
        if (sides[i] <= 0) {
            back.points.push_back(p);
        }
        const size_t j = (i + 1) % count;
        // An end lying on the plane is already in both pieces and serves as the cut point itself.
        if (sides[i] == 0 || sides[j] == 0 || sides[i] == sides[j]) {
            continue;
        }
        const Vector3d& q = winding.points[j];
        // The distances have opposite signs, so the divisor cannot be zero. Distances 3 and -1
        // give t = 0.75.
        const double t = distances[i] / (distances[i] - distances[j]);
        Vector3d mid = p + (q - p) * t;
        if (plane.type < 3) {
            // The normal's component is ±1, so the product undoes its sign: normal (0, 0, -1) with
            // distance -64 gives z = 64.
            const double exact = plane.normal[plane.type] * plane.distance;
            (plane.type == 0 ? mid.x : plane.type == 1 ? mid.y : mid.z) = exact;
        }
        // Both pieces get the identical point, so no gap opens between them along the cut.
        front.points.push_back(mid);
        back.points.push_back(mid);
    }
    if (front.points.size() < 3) {
        front.points.clear();
    }
    if (back.points.size() < 3) {
        back.points.clear();
    }
}

// A winding wholly behind the plane comes out with no points.
void clipWinding(Winding& winding, const LevelPlane& plane, double epsilon) {
    Winding front;
    Winding back;
    splitWinding(winding, plane, epsilon, front, back);
    winding = std::move(front);
}
