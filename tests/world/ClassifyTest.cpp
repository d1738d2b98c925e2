/*
 * Checks the plane geometry that polygon splitting rests on: the side test with its tolerance, the
 * crossing of a line with a plane, the facing decision for coplanar polygons, and the cutting of a
 * triangle into two or three pieces. The tests do not depend on one another. The split tests share
 * one splitter, the plane x = 0 with its front towards +x. A table first fixes the result codes,
 * then one test for each cutting outcome fixes the order of the pieces and of their vertices.
 */
#include "world/Classify.h"

#include "BuiltInLevel.h"

#include <gtest/gtest.h>

namespace {

// Each coordinate may differ by 4 units in the last place, which absorbs rounding in interpolated
// crossings. A mismatch is recorded without stopping the test, so the other coordinates are still
// reported.
void expectPosition(const Vector& p, Vector expected) {
    EXPECT_FLOAT_EQ(p.x, expected.x);
    EXPECT_FLOAT_EQ(p.y, expected.y);
    EXPECT_FLOAT_EQ(p.z, expected.z);
}

// The limit of 0.01 applies to the raw dot product, which is not divided by the normal's length,
// so the band around the plane narrows as the normal grows. With normal (0, 0, 100) a height of
// 0.00011 gives 0.011 and counts as Front, while 0.00009 gives 0.009 and is OnPlane. With the
// floor-sized normal even a height of 1e-6 gives 0.012.
TEST(ClassifyPoint, ToleranceIsDistanceTimesNormalLength) {
    struct Case {
        const char* name;
        Vector point;
        Vector normal;
        Side expected;
    };
    const Case cases[] = {
        {"on the plane", {3, -2, 0}, {0, 0, 1}, Side::OnPlane},
        {"at the tolerance", {0, 0, 0.01f}, {0, 0, 1}, Side::OnPlane},
        {"just within, behind", {0, 0, -0.009f}, {0, 0, 1}, Side::OnPlane},
        {"0.011 along the normal", {0, 0, 0.011f}, {0, 0, 1}, Side::Front},
        {"0.011 against the normal", {0, 0, -0.011f}, {0, 0, 1}, Side::Back},
        {"long normal shrinks the band", {0, 0, 0.00011f}, {0, 0, 100}, Side::Front},
        {"long normal, inside the band", {0, 0, 0.00009f}, {0, 0, 100}, Side::OnPlane},
        {"floor-sized normal", {0, 1e-6f, 0}, {0, 12000, 0}, Side::Front},
        {"floor-sized normal, on", {0, 5e-7f, 0}, {0, 12000, 0}, Side::OnPlane},
        {"far in front", {5, 7, 1}, {1, 1, 1}, Side::Front},
        {"far behind", {-5, -7, -1}, {1, 1, 1}, Side::Back},
    };
    for (const Case& c : cases) {
        // The plane passes through the origin, so the dot product is simply that of the point and
        // the normal.
        EXPECT_EQ(classifyPoint(c.point, {c.normal, {0, 0, 0}}), c.expected) << c.name;
    }
}

TEST(IntersectPlane, CrossingParallelAndUnclamped) {
    // The splitter lies in x = 2 (normal +x, any length).
    const Polygon splitter = triangle({2, 0, 0}, {2, 1, 0}, {2, 0, 1});
    ASSERT_GT(splitter.faceNormal().x, 0.0f);
    struct Case {
        const char* name;
        Vector p, q, expected;
    };
    // In the second row x runs from 5 to −1, so x = 2 is met after 3/6 of the way, where y and z
    // have dropped from 3 to 1.5. The third row meets the plane at twice the distance from P to Q,
    // since the result is not held to the segment.
    const Case cases[] = {
        {"halfway", {0, 0, 0}, {4, 2, 0}, {2, 1, 0}},
        {"from the far side", {5, 3, 3}, {-1, 0, 0}, {2, 1.5f, 1.5f}},
        {"beyond the segment", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {"parallel gives P", {0, 4, 5}, {0, 7, 9}, {0, 4, 5}},
        {"in the plane gives P", {2, 4, 5}, {2, 7, 9}, {2, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPosition(intersectPlane(c.p, c.q, splitter.plane()), c.expected);
    }
}

// The normals need not be parallel to agree: (1, 0.1, 0) and (1, −0.1, 0) have the dot product
// 0.99 and count as the same way.
TEST(FacingDecision, SameWayFrontOppositeWayBack) {
    EXPECT_FALSE(facesAgainst({0, 5, 0}, {0, 12000, 0}));
    EXPECT_TRUE(facesAgainst({0, -5, 0}, {0, 12000, 0}));
    EXPECT_FALSE(facesAgainst({1, 0.1f, 0}, {1, -0.1f, 0}));
    // No verdict (a degenerate normal) counts as front.
    EXPECT_FALSE(facesAgainst({0, 0, 0}, {0, 1, 0}));
}

// The splitter of the split tests: the plane x = 0, facing +x.
Polygon planeX0() {
    // The edges (0, 1, 0) and (0, 0, 1) have the cross product (1, 0, 0), hence the facing.
    return triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
}

// v runs against u, so a vertex that keeps u = 0 must also show v = 1.
Polygon withUv(Polygon polygon, float u0, float u1, float u2) {
    const float us[3] = {u0, u1, u2};
    for (int i = 0; i < 3; ++i) {
        polygon.vertices[i].u = us[i];
        polygon.vertices[i].v = 1.0f - us[i];
    }
    return polygon;
}

// Vertices on the plane have no say while another vertex lies off it, so one or two of them leave
// the verdict to the rest. Only when all three are on the plane does the facing decide, and only
// then does the counter rise.
TEST(SplitPolygon, ClassificationTable) {
    const Polygon splitter = planeX0();
    // The Front and Back expectations below assume this direction. A splitter wound the other way
    // would swap them, so the test stops here instead.
    ASSERT_GT(splitter.faceNormal().x, 0.0f);
    struct Case {
        const char* name;
        Polygon polygon;
        SplitResult expected;
        int facingDecisions;
    };
    const Case cases[] = {
        {"wholly in front", triangle({1, 0, 0}, {2, 1, 0}, {1, 0, 1}), SplitResult::AllFront, 0},
        {"wholly behind", triangle({-1, 0, 0}, {-2, 1, 0}, {-1, 0, 1}), SplitResult::AllBack, 0},
        {"one vertex on, rest in front", triangle({0, 0, 0}, {2, 1, 0}, {1, 0, 1}),
         SplitResult::AllFront, 0},
        {"two vertices on, rest in front", triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 1}),
         SplitResult::AllFront, 0},
        {"one vertex on, rest behind", triangle({0, 0, 0}, {-2, 1, 0}, {-1, 0, 1}),
         SplitResult::AllBack, 0},
        {"two vertices on, rest behind", triangle({0, 0, 0}, {0, 1, 0}, {-1, 0, 1}),
         SplitResult::AllBack, 0},
        {"coplanar, same facing", triangle({0, 5, 5}, {0, 6, 5}, {0, 5, 6}), SplitResult::AllFront,
         1},
        {"coplanar, opposite facing", triangle({0, 5, 5}, {0, 5, 6}, {0, 6, 5}),
         SplitResult::AllBack, 1},
        {"the splitter itself", planeX0(), SplitResult::AllFront, 1},
        {"two in front, one behind", triangle({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}),
         SplitResult::TwoFrontOneBack, 0},
        {"one in front, two behind", triangle({1, 0, 0}, {-1, 0, 0}, {-1, 2, 0}),
         SplitResult::OneFrontTwoBack, 0},
        {"through a vertex", triangle({0, 0, 0}, {1, 1, 0}, {-1, 1, 0}),
         SplitResult::OneFrontOneBack, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at zero for each case, so the count belongs to a single call.
        int facingDecisions = 0;
        // A null output asks for the result code alone, without any pieces.
        EXPECT_EQ(splitPolygon(c.polygon, splitter, nullptr, &facingDecisions), c.expected);
        EXPECT_EQ(facingDecisions, c.facingDecisions);
        // With an output the code is the same.
        Polygon out[3] = {c.polygon, c.polygon, c.polygon};
        EXPECT_EQ(splitPolygon(c.polygon, splitter, out), c.expected);
    }
}

TEST(SplitPolygon, TwoFrontOneBackFansTheQuadAndSharesTheCrossings) {
    // V0 behind, V1 and V2 in front; crossings at (0, 1, 0) on V2→V0 and (0, 0, 0) on V0→V1.
    Polygon polygon = withUv(triangle({-1, 0, 0}, {1, 0, 0}, {1, 2, 0}), 0, 1, 1);
    polygon.texture = 7;
    polygon.scaleU = 3;
    polygon.shiftV = 20;
    Polygon out[3] = {polygon, polygon, polygon};
    ASSERT_EQ(splitPolygon(polygon, planeX0(), out), SplitResult::TwoFrontOneBack);

    const Vector i1(0, 1, 0), i2(0, 0, 0);
    // Front pieces come first. The front quad i1, i2, V1, V2 is fanned from i1 into (i1, i2, V1)
    // and (i1, V1, V2), and the back triangle is (i1, V0, i2). The pieces meet in the same
    // crossings, so no gap opens between them.
    const Vector expected[3][3] = {
        {i1, i2, {1, 0, 0}}, {i1, {1, 0, 0}, {1, 2, 0}}, {i1, {-1, 0, 0}, i2}};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[k].vertexCount, 3);
        for (int i = 0; i < 3; ++i) {
            expectPosition(out[k].vertices[i].position, expected[k][i]);
            // Normals are fresh and the winding is kept: every piece faces like the original.
            expectPosition(out[k].vertices[i].normal, out[k].faceNormal());
        }
        EXPECT_GT(dotProduct(out[k].faceNormal(), polygon.faceNormal()), 0.0f);
        EXPECT_EQ(out[k].texture, 7u);
        EXPECT_EQ(out[k].scaleU, 3.0f);
        EXPECT_EQ(out[k].shiftV, 20.0f);
    }
    // Crossing halfway along V2 (u 1) → V0 (u 0); the crossing at V0→V1 is halfway too.
    EXPECT_FLOAT_EQ(out[0].vertices[0].u, 0.5f);
    // v goes from 0 at V2 to 1 at V0, so it is also 0.5 halfway.
    EXPECT_FLOAT_EQ(out[0].vertices[0].v, 0.5f);
    EXPECT_FLOAT_EQ(out[0].vertices[1].u, 0.5f);
    // Own vertices keep their coordinates unchanged.
    EXPECT_EQ(out[1].vertices[2].u, 1.0f);
    EXPECT_EQ(out[2].vertices[1].u, 0.0f);
    EXPECT_EQ(out[2].vertices[1].v, 1.0f);
}

// The mirror case: the lone front vertex gives one triangle, and the quad behind is fanned from
// the first crossing into out[1] and out[2]. As out[1] was a front piece in the case above, the
// result code is needed to tell which records belong to which side.
TEST(SplitPolygon, OneFrontTwoBackPutsTheQuadBehind) {
    const Polygon polygon = withUv(triangle({1, 0, 0}, {-1, 0, 0}, {-1, 2, 0}), 0, 1, 1);
    Polygon out[3] = {polygon, polygon, polygon};
    ASSERT_EQ(splitPolygon(polygon, planeX0(), out), SplitResult::OneFrontTwoBack);
    // Front: I(V2→V0) = (0, 1, 0), V0, I(V0→V1) = (0, 0, 0); back: the two crossings, V1, V2.
    expectPosition(out[0].vertices[0].position, {0, 1, 0});
    expectPosition(out[0].vertices[1].position, {1, 0, 0});
    expectPosition(out[0].vertices[2].position, {0, 0, 0});
    expectPosition(out[1].vertices[0].position, {0, 1, 0});
    expectPosition(out[1].vertices[1].position, {0, 0, 0});
    expectPosition(out[1].vertices[2].position, {-1, 0, 0});
    expectPosition(out[2].vertices[0].position, {0, 1, 0});
    expectPosition(out[2].vertices[1].position, {-1, 0, 0});
    expectPosition(out[2].vertices[2].position, {-1, 2, 0});
    // A positive dot product shows that cutting did not turn a piece round.
    for (const Polygon& piece : out) {
        EXPECT_GT(dotProduct(piece.faceNormal(), polygon.faceNormal()), 0.0f);
    }
}

// V0 lies on the plane and only the edge V1→V2 crosses it, halfway from x = 1 to x = −1, so a
// single cut yields one triangle on each side.
TEST(SplitPolygon, ThroughAVertexGivesTwoTrianglesAndLeavesTheThirdRecord) {
    const Polygon polygon = triangle({0, 0, 0}, {1, 1, 0}, {-1, 1, 0});
    Polygon out[3] = {polygon, polygon, polygon};
    // This outcome fills two records only. The marks set here must still be there after the call.
    out[2].texture = 99;
    out[2].vertices[0].position.set(42, 42, 42);
    ASSERT_EQ(splitPolygon(polygon, planeX0(), out), SplitResult::OneFrontOneBack);
    // Both share the on-plane vertex and the crossing (0, 1, 0).
    expectPosition(out[0].vertices[0].position, {0, 0, 0});
    expectPosition(out[0].vertices[1].position, {1, 1, 0});
    expectPosition(out[0].vertices[2].position, {0, 1, 0});
    expectPosition(out[1].vertices[0].position, {0, 0, 0});
    expectPosition(out[1].vertices[1].position, {0, 1, 0});
    expectPosition(out[1].vertices[2].position, {-1, 1, 0});
    EXPECT_EQ(out[2].texture, 99u);
    expectPosition(out[2].vertices[0].position, {42, 42, 42});
}

} // namespace
