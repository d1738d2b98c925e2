#include "collision/Collision.h"

#include "geometry/Plane.h"
#include "world/Polygon.h"

#include <algorithm>
#include <cmath>

namespace {

// 2π from the engine's single-precision pi.
constexpr float FULL_TURN = 2.0f * 3.141592f;

float angleBetween(Vector a, Vector b) {
    return std::acos(std::clamp(dotProduct(a, b), -1.0f, 1.0f));
}

// The smaller root of a·t² + b·t + c when it lies at or beyond 0 and below limit. A smaller
// root below 0 means the sphere already cuts into what is tested: like a plane it is already
// behind, that stops nothing, so the sphere can move out.
bool lowestRoot(float a, float b, float c, float limit, float& root) {
    const float determinant = b * b - 4.0f * a * c;
    if (a == 0.0f || determinant < 0.0f) {
        return false;
    }
    const float s = std::sqrt(determinant);
    const float r1 = (-b - s) / (2.0f * a);
    const float r2 = (-b + s) / (2.0f * a);
    const float smaller = std::min(r1, r2);
    if (smaller < 0.0f || smaller >= limit) {
        return false;
    }
    root = smaller;
    return true;
}

// How far the sphere moves along the unit direction before it touches the triangle's edges or
// corners, below limit; the point it touches goes to contact.
bool sweepEdges(Vector source, Vector direction, const Vector (&corners)[3], Vector normal,
                float limit, float& distance, Vector& contact) {
    // Every edge and corner lies in the plane: one farther from the sphere's way stops nothing.
    if (std::fabs(dotProduct(source - corners[0], normal)) > SPHERE_RADIUS + limit) {
        return false;
    }
    bool found = false;
    for (const Vector& corner : corners) {
        // |source + direction·t − corner| = radius.
        const Vector away = source - corner;
        float t = 0.0f;
        if (lowestRoot(1.0f, 2.0f * dotProduct(direction, away),
                       dotProduct(away, away) - SPHERE_RADIUS * SPHERE_RADIUS, limit, t)) {
            limit = t;
            contact = corner;
            found = true;
        }
    }
    for (int i = 0; i < 3; ++i) {
        // The centre's distance from the edge's line is the radius; the touch counts where it
        // falls between the edge's ends.
        const Vector start = corners[i];
        const Vector edge = corners[(i + 1) % 3] - start;
        const Vector base = start - source;
        const float edgeSquared = dotProduct(edge, edge);
        const float edgeDirection = dotProduct(edge, direction);
        const float edgeBase = dotProduct(edge, base);
        const float a = -edgeSquared + edgeDirection * edgeDirection;
        const float b =
            edgeSquared * 2.0f * dotProduct(direction, base) - 2.0f * edgeDirection * edgeBase;
        const float c = edgeSquared * (SPHERE_RADIUS * SPHERE_RADIUS - dotProduct(base, base)) +
                        edgeBase * edgeBase;
        float t = 0.0f;
        if (!lowestRoot(a, b, c, limit, t)) {
            continue;
        }
        const float along = (edgeDirection * t - edgeBase) / edgeSquared;
        if (along < 0.0f || along > 1.0f) {
            continue;
        }
        limit = t;
        contact = start + edge * along;
        found = true;
    }
    if (found) {
        distance = limit;
    }
    return found;
}

// One pass: records in the packet the polygon the sphere reaches first along its velocity, if it
// reaches one within the step.
void findNearestHit(const Polygon* polygons, int polygonCount, CollisionPacket& packet) {
    packet.foundCollision = false;
    const Vector direction = normalized(packet.velocity);
    const Vector backwards = direction * -1.0f;
    const float stepLength = magnitude(packet.velocity);
    for (int i = 0; i < polygonCount; ++i) {
        const Vector v0 = polygons[i].vertices[0].position;
        const Vector v1 = polygons[i].vertices[1].position;
        const Vector v2 = polygons[i].vertices[2].position;
        const Vector normal = normalized(polygons[i].faceNormal());

        // The point of the sphere that meets the plane first.
        const Vector spherePoint = packet.sourcePoint - normal * SPHERE_RADIUS;
        float distance = intersectRayPlane(spherePoint, direction, v0, normal);
        Vector planePoint = spherePoint + direction * distance;
        if (classifyPoint(spherePoint, {normal, v0}) == Side::Back) {
            // The sphere already cuts into the plane: take the plane's nearest point instead.
            distance = intersectRayPlane(spherePoint, normal, v0, normal);
            planePoint = spherePoint + normal * distance;
        }

        Vector contact = planePoint;
        if (!pointInTriangle(planePoint, v0, v1, v2)) {
            if (packet.sweptEdges) {
                const Vector corners[3] = {v0, v1, v2};
                if (!sweepEdges(packet.sourcePoint, direction, corners, normal, stepLength,
                                distance, contact)) {
                    continue;
                }
            } else {
                // The sphere meets the triangle at its edge: how far it moves before reaching
                // it, from the edge point nearest the plane's.
                contact = closestPointOnTriangle(v0, v1, v2, planePoint);
                distance =
                    intersectRaySphere(contact, backwards, packet.sourcePoint, SPHERE_RADIUS);
            }
        }

        if (distance <= 0.0f || stepLength < distance) {
            continue;
        }
        if (packet.foundCollision && distance >= packet.nearestDistance) {
            continue;
        }
        packet.nearestDistance = distance;
        packet.intersectionPoint = contact;
        packet.foundCollision = true;
    }
}

} // namespace

float intersectRayPlane(Vector origin, Vector direction, Vector planeOrigin, Vector planeNormal) {
    const float d = dotProduct(planeNormal, direction);
    if (d == 0.0f) {
        return -1.0f;
    }
    return -(dotProduct(planeNormal, origin) - dotProduct(planeNormal, planeOrigin)) / d;
}

float intersectRaySphere(Vector origin, Vector direction, Vector centre, float radius) {
    const Vector q = centre - origin;
    const float c = magnitude(q);
    const float v = dotProduct(q, direction);
    const float s = radius * radius - (c * c - v * v);
    if (s < 0.0f) {
        return -1.0f;
    }
    return v - std::sqrt(s);
}

bool pointInTriangle(Vector p, Vector a, Vector b, Vector c) {
    const Vector u1 = normalized(p - a);
    const Vector u2 = normalized(p - b);
    const Vector u3 = normalized(p - c);
    const float sum = angleBetween(u1, u2) + angleBetween(u2, u3) + angleBetween(u3, u1);
    return std::fabs(sum - FULL_TURN) <= INSIDE_TRIANGLE_TOLERANCE;
}

Vector closestPointOnSegment(Vector a, Vector b, Vector p) {
    const Vector edge = b - a;
    const float edgeLength = magnitude(edge);
    const Vector along = normalized(edge);
    const float t = dotProduct(along, p - a);
    if (t < 0.0f) {
        return a;
    }
    if (t > edgeLength) {
        return b;
    }
    return a + along * t;
}

Vector closestPointOnTriangle(Vector a, Vector b, Vector c, Vector p) {
    const Vector candidates[3] = {closestPointOnSegment(a, c, p), closestPointOnSegment(c, b, p),
                                  closestPointOnSegment(b, a, p)};
    Vector closest = candidates[0];
    float closestDistance = magnitude(p - closest);
    for (int i = 1; i < 3; ++i) {
        const float distance = magnitude(p - candidates[i]);
        if (distance < closestDistance) {
            closest = candidates[i];
            closestDistance = distance;
        }
    }
    return closest;
}

void setLength(Vector& v, float length) {
    v = v * (length / magnitude(v));
}

int collideAndSlide(const Polygon* polygons, int polygonCount, Vector& position,
                    CollisionPacket& packet) {
    for (int pass = 1;; ++pass) {
        findNearestHit(polygons, polygonCount, packet);
        if (!packet.foundCollision) {
            return pass;
        }

        // Stop just short of the hit (or stay put when the hit is closer than the gap).
        Vector newSource = packet.sourcePoint;
        if (packet.nearestDistance >= VERY_CLOSE_DISTANCE) {
            Vector advance = packet.velocity;
            setLength(advance, packet.nearestDistance - VERY_CLOSE_DISTANCE);
            newSource = packet.sourcePoint + advance;
        }

        if (pass == MAX_SLIDE_PASSES) {
            // Wedged: give up sliding where the sphere was last stopped safely.
            position = newSource;
            packet.sourcePoint = newSource;
            packet.velocity.zero();
            return pass;
        }

        // Slide: the wanted end point projected onto the plane that touches the sphere at the
        // hit, and the rest of the step from the hit towards it.
        const Vector slideNormal = newSource - packet.intersectionPoint;
        const float t =
            intersectRayPlane(position, slideNormal, packet.intersectionPoint, slideNormal);
        const Vector newDestination = position + slideNormal * t;
        packet.velocity = newDestination - packet.intersectionPoint;
        position = newSource + packet.velocity;
        packet.sourcePoint = newSource;
        packet.foundCollision = false;
    }
}

void collideCameraStep(const Polygon* polygons, int polygonCount, Vector previousPosition,
                       Vector& position, bool sweptEdges) {
    CollisionPacket packet;
    packet.velocity = position - previousPosition;
    packet.sourcePoint = previousPosition;
    packet.sweptEdges = sweptEdges;
    collideAndSlide(polygons, polygonCount, position, packet);
}
