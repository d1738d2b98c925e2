#include "collision/Collision.h"

#include "collision/RestlessWalk.h"
#include "collision/TriangleDistance.h"
#include "objects/Object.h"
#include "world/BuiltInLevel.h"
#include "world/Classify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

float nearestSurface(Vector p, const Polygon* polygons, int count) {
    float best = 1e30f;
    for (int i = 0; i < count; ++i) {
        best = std::min(best, distanceToTriangle(p, polygons[i]));
    }
    return best;
}

// Whether the segment from → to passes through the triangle.
bool crossesTriangle(Vector from, Vector to, const Polygon& polygon) {
    const Vector a = polygon.vertices[0].position;
    const Vector n = normalized(polygon.faceNormal());
    const float da = dotProduct(from - a, n);
    const float db = dotProduct(to - a, n);
    if ((da > 0.0f) == (db > 0.0f) || da == db) {
        return false;
    }
    const Vector hit = from + (to - from) * (da / (da - db));
    return distanceToTriangle(hit, polygon) < 1e-3f;
}

class LevelCollision : public ::testing::Test {
protected:
    Vector step(Vector from, Vector to, int* passes = nullptr) {
        CollisionPacket packet;
        packet.sourcePoint = from;
        packet.velocity = to - from;
        const int taken = collideAndSlide(level.polygons, LEVEL_POLYGON_COUNT, to, packet);
        if (passes) {
            *passes = taken;
        }
        return to;
    }

    BuiltInLevel level;
};

Polygon wallFacingPlusZ(float z) {
    return triangle({-50, -50, z}, {50, -50, z}, {0, 50, z});
}

TEST(CollisionHelpers, RayPlaneIsMeasuredInDirectionLengthsAndMinusOneWhenParallel) {
    const Vector planeOrigin{0, 0, -10};
    const Vector planeNormal{0, 0, 3};
    EXPECT_FLOAT_EQ(intersectRayPlane({0, 0, 0}, {0, 0, -1}, planeOrigin, planeNormal), 10.0f);
    EXPECT_FLOAT_EQ(intersectRayPlane({0, 0, 0}, {0, 0, -2}, planeOrigin, planeNormal), 5.0f);
    // Behind the origin: negative.
    EXPECT_FLOAT_EQ(intersectRayPlane({0, 0, 0}, {0, 0, 1}, planeOrigin, planeNormal), -10.0f);
    EXPECT_EQ(intersectRayPlane({0, 0, 0}, {1, 0, 0}, planeOrigin, planeNormal), -1.0f);
}

TEST(CollisionHelpers, RaySphereGivesDistanceToTheNearSurfaceOrMinusOne) {
    EXPECT_FLOAT_EQ(intersectRaySphere({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(intersectRaySphere({0, 0, 0}, {1, 0, 0}, {5, 0.6f, 0}, 1.0f), 4.2f);
    EXPECT_EQ(intersectRaySphere({0, 0, 0}, {1, 0, 0}, {5, 1.5f, 0}, 1.0f), -1.0f);
    // From inside the sphere the near surface lies behind the origin.
    EXPECT_LT(intersectRaySphere({5, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1.0f), 0.0f);
}

TEST(CollisionHelpers, PointInTriangleByTheAnglesAroundThePoint) {
    const Vector a{0, 0, 0}, b{10, 0, 0}, c{0, 10, 0};
    EXPECT_TRUE(pointInTriangle({2, 2, 0}, a, b, c));
    EXPECT_TRUE(pointInTriangle({5, 0.01f, 0}, a, b, c));
    EXPECT_FALSE(pointInTriangle({6, 6, 0}, a, b, c));
    EXPECT_FALSE(pointInTriangle({-1, 2, 0}, a, b, c));
    // Off the plane the angles no longer make a full turn.
    EXPECT_FALSE(pointInTriangle({2, 2, 5}, a, b, c));
}

TEST(CollisionHelpers, ClosestPointsClampToTheEdgesAndCorners) {
    const Vector a{0, 0, 0}, b{10, 0, 0};
    EXPECT_FLOAT_EQ(closestPointOnSegment(a, b, {4, 3, 0}).x, 4.0f);
    EXPECT_FLOAT_EQ(closestPointOnSegment(a, b, {-4, 3, 0}).x, 0.0f);
    EXPECT_FLOAT_EQ(closestPointOnSegment(a, b, {14, 3, 0}).x, 10.0f);
    // A degenerate segment is its one point.
    const Vector single = closestPointOnSegment(b, b, {3, 3, 3});
    EXPECT_FLOAT_EQ(single.x, 10.0f);

    const Vector c{0, 10, 0};
    const Vector onHypotenuse = closestPointOnTriangle(a, b, c, {8, 8, 0});
    EXPECT_NEAR(onHypotenuse.x, 5.0f, 1e-4f);
    EXPECT_NEAR(onHypotenuse.y, 5.0f, 1e-4f);
    const Vector corner = closestPointOnTriangle(a, b, c, {-3, -4, 0});
    EXPECT_FLOAT_EQ(magnitude(corner), 0.0f);

    Vector v{3, 4, 0};
    setLength(v, 10.0f);
    EXPECT_FLOAT_EQ(v.x, 6.0f);
    EXPECT_FLOAT_EQ(v.y, 8.0f);
}

TEST_F(LevelCollision, AZeroStepStaysPut) {
    for (const Vector p : {Vector(0, 0, 0), Vector(0, 0, -58.96f), Vector(-78.96f, -8.96f, 50)}) {
        const Vector end = step(p, p);
        EXPECT_EQ(end.x, p.x);
        EXPECT_EQ(end.y, p.y);
        EXPECT_EQ(end.z, p.z);
    }
}

TEST_F(LevelCollision, AStepThatReachesNothingIsKept) {
    const Vector end = step({0, 0, -50}, {3, -2, -55});
    EXPECT_EQ(end.x, 3.0f);
    EXPECT_EQ(end.y, -2.0f);
    EXPECT_EQ(end.z, -55.0f);
}

TEST_F(LevelCollision, StraightIntoASurfaceStopsTheCentreRadiusPlusGapShortOfIt) {
    struct Case {
        const char* surface;
        Vector from;
        Vector to;
        Vector expected;
    };
    const Case cases[] = {
        {"south wall of room A", {0, 0, -50}, {0, 0, -70}, {0, 0, -58.95f}},
        {"west wall of room A", {-70, 0, 0}, {-90, 0, 0}, {-78.95f, 0, 0}},
        {"wall of corridor B", {100, 0, 30}, {100, 0, 45}, {100, 0, 38.95f}},
        {"floor", {0, 0, -50}, {0, -30, -50}, {0, -8.95f, -50}},
        {"flat ceiling", {0, 0, -50}, {0, 30, -50}, {0, 8.95f, -50}},
        {"floor of room D", {100, 0, 120}, {100, -11, 120}, {100, -8.95f, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surface);
        const Vector end = step(c.from, c.to);
        EXPECT_NEAR(end.x, c.expected.x, 1e-4f);
        EXPECT_NEAR(end.y, c.expected.y, 1e-4f);
        EXPECT_NEAR(end.z, c.expected.z, 1e-4f);
    }
}

TEST_F(LevelCollision, ADiagonalStepSlidesAlongTheWall) {
    const Vector end = step({0, 0, -55}, {5, 0, -65});
    // The part along the wall survives (the sliding plane leans by the gap, so not exactly).
    EXPECT_NEAR(end.x, 5.0f, 0.2f);
    EXPECT_NEAR(end.z, -58.95f, 0.1f);
    EXPECT_GE(end.z, -58.95f - 1e-4f);
    EXPECT_EQ(end.y, 0.0f);
}

TEST_F(LevelCollision, AStepIntoACornerSlidesIntoItAndStops) {
    int passes = 0;
    const Vector end = step({-75, 0, -55}, {-85, 0, -65}, &passes);
    EXPECT_EQ(passes, 3);
    // Pressed into the corner, at least a radius from both walls.
    EXPECT_NEAR(end.x, -78.95f, 0.05f);
    EXPECT_NEAR(end.z, -58.95f, 0.25f);
    EXPECT_GE(end.x, -80.0f + SPHERE_RADIUS);
    EXPECT_GE(end.z, -60.0f + SPHERE_RADIUS);
}

TEST_F(LevelCollision, AStepPastAConvexEdgeSlidesAroundIt) {
    // Room A's south-east corner post, where the wall at x = 20 ends and corridor B begins.
    const Vector edge{20, 0, -40};
    const Vector end = step({15, 0, -39.5f}, {25, 0, -39.5f});
    const float fromEdge = std::hypot(end.x - edge.x, end.z - edge.z);
    EXPECT_GE(fromEdge, 1.0f);
    // It went round the post into the corridor instead of stopping at it.
    EXPECT_GT(end.x, 20.0f);
    EXPECT_GT(end.z, -39.5f);
}

TEST(Collision, TheNearerOfTwoWallsWinsWhicheverComesFirst) {
    const Polygon farFirst[] = {wallFacingPlusZ(-10), wallFacingPlusZ(-5)};
    const Polygon nearFirst[] = {wallFacingPlusZ(-5), wallFacingPlusZ(-10)};
    for (const Polygon* walls : {farFirst, nearFirst}) {
        Vector end{0, 0, -20};
        CollisionPacket packet;
        packet.velocity = end;
        collideAndSlide(walls, 2, end, packet);
        EXPECT_NEAR(end.z, -3.95f, 1e-4f);
    }
}

TEST_F(LevelCollision, AHitCloserThanTheGapDoesNotMoveTheSource) {
    const Vector end = step({0, 0, -58.98f}, {0, 0, -65});
    EXPECT_NEAR(end.z, -58.98f, 1e-5f);
    // With a little more room the sphere closes up to the gap.
    EXPECT_NEAR(step({0, 0, -58.9f}, {0, 0, -65}).z, -58.95f, 1e-4f);
}

TEST_F(LevelCollision, TheCameraCannotLeaveThroughFloorOrCeilingOrRoof) {
    const Vector floorEnd = step({-30, 0, 0}, {-30, -500, 0});
    EXPECT_NEAR(floorEnd.y, -8.95f, 1e-3f);
    // Straight up under the pitched roof the sphere slides up the slope towards the ridge.
    const Vector roofEnd = step({0, 0, -10}, {0, 500, -10});
    EXPECT_LT(roofEnd.y, 40.0f);
    EXPECT_GE(nearestSurface(roofEnd, level.polygons, LEVEL_POLYGON_COUNT), 1.0f);
}

TEST_F(LevelCollision, HoldingMovementKeysForManyFramesNeverPassesThrough) {
    Vector sceneMin, sceneMax;
    computeSceneBox(level.polygons, LEVEL_POLYGON_COUNT, sceneMin, sceneMax);
    std::mt19937 random(16);

    Camera camera;
    camera.reset();
    int mostPasses = 0;
    float closest = 1e30f;
    int slidingFrames = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        steerRestlessly(camera, frame, random);
        const Vector before = camera.position;
        camera.update();
        int passes = 0;
        camera.position = step(before, camera.position, &passes);
        mostPasses = std::max(mostPasses, passes);
        slidingFrames += passes > 1;

        const Vector p = camera.position;
        ASSERT_TRUE(p.x > sceneMin.x && p.y > sceneMin.y && p.z > sceneMin.z) << frame;
        ASSERT_TRUE(p.x < sceneMax.x && p.y < sceneMax.y && p.z < sceneMax.z) << frame;
        for (int i = 0; i < LEVEL_POLYGON_COUNT; ++i) {
            ASSERT_FALSE(crossesTriangle(before, p, level.polygons[i]))
                << "frame " << frame << " polygon " << i;
        }
        closest = std::min(closest, nearestSurface(p, level.polygons, LEVEL_POLYGON_COUNT));
    }
    // The walk spent much of its time against walls, and never got inside the radius.
    EXPECT_GT(slidingFrames, 2000);
    EXPECT_GE(closest, SPHERE_RADIUS - 1e-3f);
    // The pass limit is far beyond what a real walk needs.
    EXPECT_LT(mostPasses, MAX_SLIDE_PASSES / 2);
}

TEST(Collision, AWedgedSphereEndsAtTheLastSafePointAfterTheLimit) {
    // Two walls facing each other 1.9 apart, closer than the sphere's diameter: each pass stops
    // the sphere at one wall and slides it onto the other, without end.
    const Polygon walls[] = {
        triangle({-0.95f, -100, -100}, {-0.95f, 100, 0}, {-0.95f, -100, 100}),
        triangle({0.95f, -100, -100}, {0.95f, -100, 100}, {0.95f, 100, 0}),
    };
    ASSERT_GT(walls[0].faceNormal().x, 0.0f);
    ASSERT_LT(walls[1].faceNormal().x, 0.0f);

    Vector end{0, 0, -1};
    CollisionPacket packet;
    packet.velocity = end;
    EXPECT_EQ(collideAndSlide(walls, 2, end, packet), MAX_SLIDE_PASSES);
    EXPECT_TRUE(std::isfinite(end.x) && std::isfinite(end.y) && std::isfinite(end.z));
    // Still between the walls, somewhere along the step it was given.
    EXPECT_GT(end.x, -0.95f);
    EXPECT_LT(end.x, 0.95f);
    EXPECT_LE(end.z, 0.0f);
    EXPECT_GE(end.z, -1.0f);
    EXPECT_EQ(end.x, packet.sourcePoint.x);
    EXPECT_EQ(end.z, packet.sourcePoint.z);
}

} // namespace

TEST(Collision, ASlantingStepOverALedgeStopsAtItsEdgeOnlyWhenEdgesAreSwept) {
    // A ledge of a level file: its top at y = 10 beyond x = 68 and its face x = 68 below. The
    // sphere moves along the ledge's edge and a little towards it, from beside the top's plane.
    const Polygon ledge[] = {
        triangle({68, 10, 64}, {68, 10, 117}, {112, 10, 117}),
        triangle({68, 10, 117}, {68, 10, 64}, {68, 4, 64}),
    };
    const Vector from{66.9452667f, 10.3204889f, 73.5821915f};
    const Vector to{67.5933304f, 10.5484858f, 71.7689438f};
    ASSERT_GE(nearestSurface(from, ledge, 2), SPHERE_RADIUS);

    Vector guessed = to;
    collideCameraStep(ledge, 2, from, guessed);
    // The edge point nearest the top's plane point lies off the sphere's way: no hit, and the
    // sphere ends well inside its radius of the edge.
    EXPECT_LT(nearestSurface(guessed, ledge, 2), 0.7f);

    Vector swept = to;
    collideCameraStep(ledge, 2, from, swept, true);
    EXPECT_GE(nearestSurface(swept, ledge, 2), SPHERE_RADIUS);
    // It slid along the edge rather than stopping dead.
    EXPECT_LT(swept.z, from.z - 1.0f);
}

TEST(Collision, SweptEdgesStopASphereAtACornerAndLetAnEmbeddedOneMoveOut) {
    const Polygon floor[] = {triangle({0, 0, 0}, {0, 0, 10}, {10, 0, 10})};
    ASSERT_GT(floor[0].faceNormal().y, 0.0f);
    // Straight at the corner (0, 0, 0) from outside the triangle, level with it.
    Vector end{1.5f, 0, 1.5f};
    collideCameraStep(floor, 1, {-3, 0, -3}, end, true);
    EXPECT_NEAR(magnitude(end), SPHERE_RADIUS + VERY_CLOSE_DISTANCE, 1e-3f);

    // Already closer than the radius to the edge x = 0 and moving away from it.
    Vector away{-3, 0.5f, 5};
    collideCameraStep(floor, 1, {-0.5f, 0.5f, 5}, away, true);
    EXPECT_EQ(away.x, -3.0f);
}
