// The camera paths shipped in default.spn, checked against the built-in level's own polygons.
#include "splines/SplineCurve.h"
#include "splines/SplineFile.h"
#include "support/RecordingMessageBoxes.h"
#include "world/Level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Clearance every point of the camera path keeps from every polygon of the level.
constexpr float MIN_CLEARANCE = 1.5f;
// Samples of one run; consecutive samples must lie closer than twice the clearance, so that no
// wall can pass between two of them unseen.
constexpr int SAMPLES = 20000;

struct Triangle {
    Vector a, b, c;
};

std::vector<Triangle> levelTriangles() {
    std::vector<Vertex> vertices(LEVEL_VERTEX_COUNT);
    std::vector<Polygon> polygons(LEVEL_POLYGON_COUNT);
    const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
    buildLevel(polygons.data(), textureNames, vertices.data());
    std::vector<Triangle> triangles;
    for (const Polygon& p : polygons) {
        triangles.push_back(
            {p.vertices[0].position, p.vertices[1].position, p.vertices[2].position});
    }
    return triangles;
}

// Closest point of a triangle to p, by the Voronoi regions of its corners and edges.
Vector closestPoint(const Vector& p, const Triangle& t) {
    const Vector ab = t.b - t.a, ac = t.c - t.a, ap = p - t.a;
    const float d1 = dotProduct(ab, ap), d2 = dotProduct(ac, ap);
    if (d1 <= 0 && d2 <= 0) {
        return t.a;
    }
    const Vector bp = p - t.b;
    const float d3 = dotProduct(ab, bp), d4 = dotProduct(ac, bp);
    if (d3 >= 0 && d4 <= d3) {
        return t.b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        return t.a + ab * (d1 / (d1 - d3));
    }
    const Vector cp = p - t.c;
    const float d5 = dotProduct(ab, cp), d6 = dotProduct(ac, cp);
    if (d6 >= 0 && d5 <= d6) {
        return t.c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        return t.a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        return t.b + (t.c - t.b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0f / (va + vb + vc);
    return t.a + ab * (vb * denominator) + ac * (vc * denominator);
}

float distanceToLevel(const Vector& p, const std::vector<Triangle>& level) {
    float nearest = 1e30f;
    for (const Triangle& t : level) {
        nearest = std::min(nearest, magnitude(p - closestPoint(p, t)));
    }
    return nearest;
}

// Parameter s ≥ 0 at which origin + s · direction crosses the triangle, or −1.
float crossing(const Vector& origin, const Vector& direction, const Triangle& t) {
    const Vector e1 = t.b - t.a, e2 = t.c - t.a;
    const Vector h = crossProduct(direction, e2);
    const float det = dotProduct(e1, h);
    if (std::fabs(det) < 1e-9f) {
        return -1;
    }
    const Vector s = origin - t.a;
    const float u = dotProduct(s, h) / det;
    const Vector q = crossProduct(s, e1);
    const float v = dotProduct(direction, q) / det;
    if (u < 0 || v < 0 || u + v > 1) {
        return -1;
    }
    const float along = dotProduct(e2, q) / det;
    return along >= 0 ? along : -1;
}

// Inside the closed surface of the level: a ray in an odd direction crosses it an odd number
// of times.
bool insideLevel(const Vector& p, const std::vector<Triangle>& level) {
    const Vector direction = normalized({0.1234f, 0.9871f, 0.0456f});
    int crossings = 0;
    for (const Triangle& t : level) {
        crossings += crossing(p, direction, t) >= 0 ? 1 : 0;
    }
    return crossings % 2 == 1;
}

bool lineOfSight(const Vector& from, const Vector& to, const std::vector<Triangle>& level) {
    const Vector direction = to - from;
    for (const Triangle& t : level) {
        const float s = crossing(from, direction, t);
        if (s >= 0 && s <= 1) {
            return false;
        }
    }
    return true;
}

// The checks below would catch a path that leaves the level or grazes a wall.
TEST(LevelChecks, TellInsideFromOutside) {
    const std::vector<Triangle> level = levelTriangles();
    EXPECT_TRUE(insideLevel({0, 0, 0}, level));
    EXPECT_TRUE(insideLevel({110, 0, 60}, level));
    EXPECT_TRUE(insideLevel({100, 30, 0}, level));
    EXPECT_FALSE(insideLevel({-90, 0, 0}, level));
    EXPECT_FALSE(insideLevel({90, 0, 60}, level));
    EXPECT_FALSE(insideLevel({100, 12, 39}, level));
    EXPECT_NEAR(distanceToLevel({110, 0, 60}, level), 10.0f, 1e-4f);
    EXPECT_NEAR(distanceToLevel({0, -9, 0}, level), 1.0f, 1e-4f);
    EXPECT_NEAR(distanceToLevel({100, 0, 81}, level), 1.0f, 1e-4f);
    EXPECT_FALSE(lineOfSight({110, 0, 60}, {60, 0, 60}, level));
    EXPECT_TRUE(lineOfSight({110, 0, 60}, {110, 0, 120}, level));
}

class DefaultSplines : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(readSplineFile(state, SANDREL_DEFAULT_SPLINES, messages));
        ASSERT_TRUE(messages.messages.empty());
        ASSERT_GE(state.splineCount, 2);
        camera = state.splines.find(state.cameraSpline);
        lookAt = state.splines.find(state.lookAtSpline);
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(lookAt, nullptr);
    }

    // The point of a spline at sample i of the camera's first run.
    Vector sample(Spline& spline, int i) const {
        const float elapsed =
            camera->startTime + (camera->endTime - camera->startTime) * float(i) / SAMPLES;
        return splinePosition(spline, elapsed);
    }

    SplineState state;
    RecordingMessageBoxes messages;
    Spline* camera = nullptr;
    Spline* lookAt = nullptr;
    const std::vector<Triangle> level = levelTriangles();
};

TEST_F(DefaultSplines, TwoLoopingPathsStartingAFewSecondsIn) {
    EXPECT_EQ(state.cameraSpline, state.splineCount - 1);
    EXPECT_EQ(state.lookAtSpline, 0);
    for (const Spline* s : {camera, lookAt}) {
        EXPECT_TRUE(s->loop);
        EXPECT_GE(s->startTime, 2000.0f);
        EXPECT_LE(s->startTime, 10000.0f);
        EXPECT_GT(s->endTime, s->startTime);
        // Closed: a run ends where the next one begins.
        const Vector gap = s->controlPoints[s->lastIndex] - s->controlPoints[0];
        EXPECT_LT(magnitude(gap), 1e-4f);
    }
    // Both run in step, so each look-at point belongs to the stretch the camera is on.
    EXPECT_EQ(camera->startTime, lookAt->startTime);
    EXPECT_EQ(camera->endTime, lookAt->endTime);
}

TEST_F(DefaultSplines, CameraPathStaysInsideTheLevelClearOfEveryPolygon) {
    ASSERT_TRUE(insideLevel(sample(*camera, 0), level));
    float nearest = 1e30f;
    Vector previous = sample(*camera, 0);
    for (int i = 0; i <= SAMPLES; ++i) {
        const Vector p = sample(*camera, i);
        ASSERT_LT(magnitude(p - previous), 2 * MIN_CLEARANCE) << "sample " << i;
        previous = p;
        const float clearance = distanceToLevel(p, level);
        nearest = std::min(nearest, clearance);
        ASSERT_GE(clearance, MIN_CLEARANCE)
            << "sample " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
        ASSERT_TRUE(insideLevel(p, level))
            << "sample " << i << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    RecordProperty("nearestPolygon", std::to_string(nearest));
}

TEST_F(DefaultSplines, CameraVisitsAllFourSpaces) {
    struct Space {
        const char* name;
        float minX, maxX, minZ, maxZ;
        bool visited = false;
    };
    Space spaces[] = {{"room A", -80, 20, -60, 60},
                      {"corridor", 20, 170, -40, 40},
                      {"passage", 100, 120, 40, 80},
                      {"room D", 60, 160, 80, 160}};
    for (int i = 0; i <= SAMPLES; i += 10) {
        const Vector p = sample(*camera, i);
        for (Space& s : spaces) {
            s.visited |= p.x > s.minX && p.x < s.maxX && p.z > s.minZ && p.z < s.maxZ;
        }
    }
    for (const Space& s : spaces) {
        EXPECT_TRUE(s.visited) << s.name;
    }
}

TEST_F(DefaultSplines, LookAtPointIsInSightAndNeverOverhead) {
    for (int i = 0; i <= SAMPLES; i += 5) {
        const Vector eye = sample(*camera, i);
        const Vector target = sample(*lookAt, i);
        const Vector view = target - eye;
        SCOPED_TRACE(::testing::Message()
                     << "sample " << i << " eye (" << eye.x << ", " << eye.y << ", " << eye.z
                     << ") target (" << target.x << ", " << target.y << ", " << target.z << ")");
        ASSERT_TRUE(insideLevel(target, level));
        ASSERT_TRUE(lineOfSight(eye, target, level));
        ASSERT_GE(magnitude(view), 8.0f);
        // At most about 50° above or below the horizon.
        ASSERT_LE(std::fabs(view.y) / magnitude(view), 0.77f);
    }
}

} // namespace
