// The box trace against a few triangles: where a moving box first touches one, the normal it
// reports, the gap it leaves, and a box that starts across a triangle.
#include "collision/BoxTrace.h"
#include "collision/CollisionTree.h"
#include "world/Polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Polygon triangle(Vector a, Vector b, Vector c) {
    Polygon polygon{};
    polygon.vertices[0].position = a;
    polygon.vertices[1].position = b;
    polygon.vertices[2].position = c;
    polygon.computeNormal();
    return polygon;
}

// A floor triangle at y = 0 facing up, from x −10 to 10 and z −10 to 10 (its long edge the
// diagonal), and a wall triangle at x = 20 facing −x.
CollisionTree floorAndWall() {
    CollisionTree tree;
    buildCollisionTree(tree, {triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, -10}),
                              triangle({20, -5, -5}, {20, 5, -5}, {20, -5, 5})});
    return tree;
}

const Vector HALF(1.0f, 2.0f, 1.0f);

TEST(BoxTrace, StopsShortOfTheFirstTriangleOnItsWay) {
    struct Case {
        const char* name;
        Vector from;
        Vector to;
        bool stops;
        // Where the box's centre stops along the moving axis, and the normal there.
        float stopAt;
        Vector normal;
    };
    const Case cases[] = {
        {"falls onto the floor", {-5, 5, -5}, {-5, -5, -5}, true, 2.0f, {0, 1, 0}},
        {"falls past the floor's diagonal", {6, 5, 6}, {6, -5, 6}, false, 0.0f, {}},
        {"catches the floor's corner",
         {10.5f, 5, -10.5f},
         {10.5f, -5, -10.5f},
         true,
         2.0f,
         {0, 1, 0}},
        {"runs into the wall", {10, 0, 0}, {30, 0, 0}, true, 19.0f, {-1, 0, 0}},
        {"passes beside the wall", {10, 0, 7}, {30, 0, 7}, false, 0.0f, {}},
        {"slides along the floor it touches",
         {-5, 2.0f + BOX_SKIN, -5},
         {5, 2.0f + BOX_SKIN, -5},
         false,
         0.0f,
         {}},
        {"leaves the floor it touches", {-5, 2.0f + BOX_SKIN, -5}, {-5, 8, -5}, false, 0.0f, {}},
    };
    BoxTraceScratch scratch;
    const CollisionTree tree = floorAndWall();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxTraceResult result = traceBox(tree, c.from, c.to, HALF, scratch);
        EXPECT_FALSE(result.startOverlaps);
        if (!c.stops) {
            EXPECT_EQ(result.fraction, 1.0f);
            EXPECT_EQ(result.end.x, c.to.x);
            EXPECT_EQ(result.end.y, c.to.y);
            continue;
        }
        EXPECT_LT(result.fraction, 1.0f);
        const Vector move = c.to - c.from;
        const float along = c.normal.x != 0.0f ? result.end.x : result.end.y;
        const float gap = std::fabs(along - c.stopAt);
        EXPECT_NEAR(gap, BOX_SKIN, 1e-4f) << along;
        EXPECT_NEAR(result.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(result.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(result.normal.z, c.normal.z, 1e-5f);
        EXPECT_LT(dotProduct(move, result.normal), 0.0f);
    }
}

// A box placed across the floor overlaps it: the trace says so and lets it move, so that the
// body can be lifted out; a box clear of it does not overlap.
TEST(BoxTrace, ABoxAcrossATriangleOverlapsItAndIsNotHeld) {
    BoxTraceScratch scratch;
    const CollisionTree tree = floorAndWall();
    EXPECT_TRUE(boxOverlaps(tree, {-5, 1, -5}, HALF, scratch));
    EXPECT_FALSE(boxOverlaps(tree, {-5, 2.0f + BOX_SKIN, -5}, HALF, scratch));
    EXPECT_FALSE(boxOverlaps(tree, {6, 1, 6}, HALF, scratch));
    const BoxTraceResult result = traceBox(tree, {-5, 1, -5}, {-5, 5, -5}, HALF, scratch);
    EXPECT_TRUE(result.startOverlaps);
    EXPECT_EQ(result.fraction, 1.0f);
}

// A long fall onto a floor stops on it however fast: the trace is swept, not sampled.
TEST(BoxTrace, AFastBoxDoesNotTunnelThroughAThinFloor) {
    BoxTraceScratch scratch;
    const CollisionTree tree = floorAndWall();
    const BoxTraceResult result = traceBox(tree, {-5, 500, -5}, {-5, -500, -5}, HALF, scratch);
    ASSERT_LT(result.fraction, 1.0f);
    EXPECT_NEAR(result.end.y, 2.0f + BOX_SKIN, 1e-3f);
}

} // namespace
