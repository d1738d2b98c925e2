/*
 * Checks spline evaluation from the bottom up: knot vectors, then basis weights, then points on a
 * curve, then the position at an elapsed time. The basis and curve tests take their knots from
 * makeKnots through knotsFor, so a wrong knot vector fails them too. Curve points are compared
 * with hand-worked values and with a separate double-precision evaluation. The position tests
 * start from one example spline, and the calls on a looping one must stay in their order, because
 * a call at or after the end of the run moves its window and so changes what the next call
 * returns.
 */
#include "splines/SplineCurve.h"
#include "splines/Spline.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

void expectNear(const Vector& v, const Vector& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.x, expected.x, tolerance);
    EXPECT_NEAR(v.y, expected.y, tolerance);
    EXPECT_NEAR(v.z, expected.z, tolerance);
}

// A knot vector for control points 0 to n and order t has n + t + 1 entries. They start at -99,
// which no expected vector contains, so an entry that makeKnots leaves unwritten shows up in the
// comparison.
std::vector<int> knotsFor(int n, int t) {
    std::vector<int> knots(n + t + 1, -99);
    makeKnots(knots.data(), n, t);
    return knots;
}

TEST(MakeKnots, ClampedUniformVectors) {
    struct Case {
        int n, t;
        std::vector<int> knots;
    };
    // With n = 3 and t = 3 the vector is three zeros, the inner knot 1, then three times the end
    // of the range, n - t + 2 = 2. With n = 2 and t = 3 there is no inner knot and the range is 0
    // to 1.
    const Case cases[] = {
        {3, 3, {0, 0, 0, 1, 2, 2, 2}},
        {4, 2, {0, 0, 1, 2, 3, 4, 4}},
        {4, 4, {0, 0, 0, 0, 1, 2, 2, 2, 2}},
        {2, 3, {0, 0, 0, 1, 1, 1}},
        {0, 1, {0, 1}},
        // Fewer control points than the order: every knot is 0.
        {1, 3, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(knotsFor(c.n, c.t), c.knots) << "n = " << c.n << ", t = " << c.t;
    }
}

TEST(Basis, QuadraticValuesOverTheFirstSpan) {
    const std::vector<int> knots = knotsFor(3, 3);
    // On [0, 1) the clamped quadratic basis is (1 − u)², 2u − 1.5u², 0.5u², 0.
    struct Case {
        float u;
        float b[4];
    };
    // At u = 0.5 the formulas give 0.25, 1 - 0.375 = 0.625 and 0.125. The knots are symmetric
    // about u = 1, so the row for 1.5 is the row for 0.5 backwards.
    const Case cases[] = {
        {0.0f, {1, 0, 0, 0}},
        {0.5f, {0.25f, 0.625f, 0.125f, 0}},
        {1.0f, {0, 0.5f, 0.5f, 0}},
        {1.5f, {0, 0.125f, 0.625f, 0.25f}},
        // The end of the range: every order-1 interval is open above, so every weight is 0.
        {2.0f, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(basis(k, 3, knots.data(), c.u), c.b[k], 1e-6f) << "k " << k << " u " << c.u;
        }
    }
}

TEST(Basis, OrderOneIntervalIsClosedBelowOpenAbove) {
    const std::vector<int> knots = knotsFor(3, 3);
    // Order 1 over knots[3] = 1, knots[4] = 2.
    EXPECT_EQ(basis(3, 1, knots.data(), 1.0f), 1.0f);
    // Just below knots[4] = 2 the interval still holds; at 2 itself it has ended.
    EXPECT_EQ(basis(3, 1, knots.data(), 1.999f), 1.0f);
    EXPECT_EQ(basis(3, 1, knots.data(), 2.0f), 0.0f);
    EXPECT_EQ(basis(2, 1, knots.data(), 1.0f), 0.0f);
    // An empty interval (knots[0] = knots[1] = 0) is never 1.
    EXPECT_EQ(basis(0, 1, knots.data(), 0.0f), 0.0f);
}

TEST(CurvePoint, EndpointsAndQuadraticMidpoint) {
    const Vector points[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 5}};
    const std::vector<int> knots = knotsFor(3, 3);
    expectNear(curvePoint(knots.data(), 3, 3, 0.0f, points), points[0]);
    // At u = 1 only the two middle points count, each with weight 0.5: half of (10, 0, 0) plus
    // half of (10, 10, 0) is (10, 5, 0).
    expectNear(curvePoint(knots.data(), 3, 3, 1.0f, points), {10, 5, 0});
    // The end u = 2 can't be used, since the weights there are 0 and the sum would be the origin.
    // At 1.9999 the curve is still about 0.002 short of the last point in x, hence the wider
    // tolerance.
    expectNear(curvePoint(knots.data(), 3, 3, 1.9999f, points), points[3], 5e-3f);
}

// De Boor's algorithm in double precision over the same clamped uniform knots: an evaluation
// that shares nothing with the recursive basis.
Vector deBoor(const std::vector<int>& knots, int n, int t, double u, const Vector* points) {
    const int degree = t - 1;
    // Finds the span with knots[span] <= u < knots[span + 1]. The search starts at the last of the
    // leading zeros and stops at n, so u at the very end of the range would still use the last
    // span that has a length.
    int span = degree;
    while (span < n && u >= knots[span + 1]) {
        ++span;
    }
    // Only the t control points from span - degree to span affect the curve within this span.
    std::vector<double> x(t), y(t), z(t);
    for (int j = 0; j <= degree; ++j) {
        const Vector& p = points[j + span - degree];
        x[j] = p.x;
        y[j] = p.y;
        z[j] = p.z;
    }
    for (int r = 1; r <= degree; ++r) {
        // j runs downwards because x[j] needs x[j - 1] from the previous round; upwards it would
        // already be overwritten.
        for (int j = degree; j >= r; --j) {
            const int i = j + span - degree;
            // The upper knot lies at or beyond knots[span + 1] and the lower one at or before
            // knots[span], so the divisor is not 0.
            const double alpha = (u - knots[i]) / double(knots[i + degree - r + 1] - knots[i]);
            x[j] = (1 - alpha) * x[j - 1] + alpha * x[j];
            y[j] = (1 - alpha) * y[j - 1] + alpha * y[j];
            z[j] = (1 - alpha) * z[j - 1] + alpha * z[j];
        }
    }
    return {float(x[degree]), float(y[degree]), float(z[degree])};
}

TEST(CurvePoint, MatchesDeBoorForOrdersTwoToFive) {
    // The fixed seed repeats the same points and parameters on each run.
    std::mt19937 random(20240607);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int t = 2; t <= 5; ++t) {
        // n = t - 1 is the smallest count that fills the order: a single span with range 1.
        for (int n = t - 1; n <= t + 8; ++n) {
            std::vector<Vector> points(n + 1);
            for (Vector& p : points) {
                p = {coordinate(random), coordinate(random), coordinate(random)};
            }
            const std::vector<int> knots = knotsFor(n, t);
            const float range = float(n - t + 2);
            std::uniform_real_distribution<float> parameter(0.0f, range);
            for (int sample = 0; sample < 50; ++sample) {
                const float u = sample == 0 ? 0.0f : parameter(random);
                SCOPED_TRACE(::testing::Message() << "t " << t << " n " << n << " u " << u);
                expectNear(curvePoint(knots.data(), n, t, u, points.data()),
                           deBoor(knots, n, t, u, points.data()), 2e-3f);
                // Inside the range the weights must add up to 1, or the curve would shift with the
                // choice of origin.
                float weights = 0;
                for (int k = 0; k <= n; ++k) {
                    weights += basis(k, t, knots.data(), u);
                }
                EXPECT_NEAR(weights, 1.0f, 1e-5f);
            }
        }
    }
}

// Four points, order 3, 5000 to 25000 ms: the example spline of the file format.
Spline exampleSpline(bool loop) {
    Spline spline;
    spline.order = 3;
    spline.lastIndex = 3;
    // Room for the full number of points, although only four are set; a test may change lastIndex
    // but must keep it in step with what it reads.
    spline.controlPoints = std::make_unique<Vector[]>(MAX_CONTROL_POINTS);
    spline.controlPoints[0] = {0, 0, 0};
    spline.controlPoints[1] = {10, 0, 0};
    spline.controlPoints[2] = {10, 10, 0};
    spline.controlPoints[3] = {0, 10, 5};
    spline.startTime = spline.windowStart = 5000;
    spline.endTime = spline.windowEnd = 25000;
    spline.loop = loop;
    return spline;
}

TEST(SplinePosition, WaitsRunsAndStops) {
    Spline spline = exampleSpline(false);
    const Vector first = spline.controlPoints[0];
    const Vector last = spline.controlPoints[3];
    struct Case {
        float elapsed;
        Vector expected;
    };
    // At 15000 ms, 10000 of 20000 ms have passed, so u = 0.5 * 2 = 1. At 5010 ms u = 10 / 20000 *
    // 2 = 0.001.
    const Case cases[] = {
        {0, first},
        {4999, first},
        {5000, first},
        {15000, {10, 5, 0}},
        {25000, last},
        {90000, last},
        {5010, curvePoint(std::vector<int>{0, 0, 0, 1, 2, 2, 2}.data(), 3, 3, 0.001f,
                          spline.controlPoints.get())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        expectNear(splinePosition(spline, c.elapsed), c.expected, 1e-4f);
    }
    // A spline that does not loop never moves its window.
    EXPECT_EQ(spline.windowStart, 5000.0f);
    EXPECT_EQ(spline.windowEnd, 25000.0f);
}

TEST(SplinePosition, LoopingWindowRestarts) {
    Spline spline = exampleSpline(true);
    expectNear(splinePosition(spline, 15000), {10, 5, 0});
    EXPECT_EQ(spline.windowStart, 5000.0f);

    // The run is over: reported at the last point once, and the window moves on by a whole run.
    expectNear(splinePosition(spline, 31000), spline.controlPoints[3]);
    // The new window starts at the elapsed time, not at the old end of 25000, so the 6000 ms of
    // delay are not made up.
    EXPECT_EQ(spline.windowStart, 31000.0f);
    EXPECT_EQ(spline.windowEnd, 51000.0f);

    // The same time gives a different point now, because it is the start of the moved window.
    expectNear(splinePosition(spline, 31000), spline.controlPoints[0]);
    expectNear(splinePosition(spline, 41000), {10, 5, 0});
    expectNear(splinePosition(spline, 51000), spline.controlPoints[3]);
    EXPECT_EQ(spline.windowStart, 51000.0f);
    EXPECT_EQ(spline.windowEnd, 71000.0f);
}

TEST(SplinePosition, FewerPointsThanTheOrderRunAtTheOrigin) {
    Spline spline = exampleSpline(false);
    spline.lastIndex = 1;
    spline.controlPoints[1] = {4, 4, 4};
    expectNear(splinePosition(spline, 1000), spline.controlPoints[0]);
    // With two points and order 3 the knots are all 0, so no interval has a length, the weights
    // are 0 and the sum is the origin. Before and after the run the end points are still returned.
    expectNear(splinePosition(spline, 15000), {0, 0, 0});
    expectNear(splinePosition(spline, 30000), {4, 4, 4});
}

TEST(SplinePosition, RoundingAtTheEndOfTheWindowGivesTheLastPoint) {
    // A run of 2^24 ms starting at −0.5 ms: one millisecond before its end, elapsed − windowStart
    // rounds up to the whole duration, so u lands on the end of the range where every weight is 0.
    Spline spline = exampleSpline(false);
    spline.startTime = spline.windowStart = -0.5f;
    spline.endTime = spline.windowEnd = 16777216.0f;
    const float elapsed = 16777215.0f;
    // The time must still be before the end of the window; otherwise the ordinary stop at the last
    // point would hide the rounding case.
    ASSERT_LT(elapsed, spline.windowEnd);
    const float duration = spline.endTime - spline.startTime;
    ASSERT_EQ((1.0f / (duration / (elapsed - spline.windowStart))) * 2.0f, 2.0f);

    expectNear(splinePosition(spline, elapsed), spline.controlPoints[3]);
}

TEST(SplinePosition, SplinesThatDoNotFitStayAtTheirFirstPoint) {
    for (const int order : {0, MAX_SPLINE_ORDER + 1}) {
        Spline spline = exampleSpline(false);
        spline.order = order;
        expectNear(splinePosition(spline, 15000), spline.controlPoints[0]);
    }
    Spline spline = exampleSpline(false);
    // The largest valid index is MAX_CONTROL_POINTS - 1, so this one is just past the allocated
    // array.
    spline.lastIndex = MAX_CONTROL_POINTS;
    expectNear(splinePosition(spline, 15000), spline.controlPoints[0]);
}

} // namespace
