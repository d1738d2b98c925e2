/*
 * Fixes properties of the built-in level's polygon table: floor normals at their raw length, the
 * face normal repeated in the vertices, and the extent of the whole map. Each test builds its own
 * level, so none relies on another having run.
 */
#include "world/Level.h"

#include "BuiltInLevel.h"

#include <gtest/gtest.h>

namespace {

TEST(Level, FloorNormalsAreUnnormalisedAndPointUp) {
    const BuiltInLevel level;
    struct Case {
        const char* name;
        int first;
        float y;
    };
    const Case cases[] = {{"room A", 32, 12000},
                          {"corridor B", 34, 12000},
                          {"passage C", 36, 800},
                          {"room D", 38, 8000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A floor is two consecutive triangles, 32 and 33 for room A. The raw normal's length is
        // twice the triangle's area, so 12000 stands for an area of 6000.
        for (int k = c.first; k < c.first + 2; ++k) {
            const Vector n = level.polygons[k].faceNormal();
            EXPECT_EQ(n.x, 0.0f);
            EXPECT_EQ(n.y, c.y);
            EXPECT_EQ(n.z, 0.0f);
        }
    }
}

TEST(Level, EveryPolygonCarriesItsFaceNormalInAllThreeVertices) {
    const BuiltInLevel level;
    for (int k = 0; k < LEVEL_POLYGON_COUNT; ++k) {
        const Polygon& polygon = level.polygons[k];
        const Vector n = polygon.faceNormal();
        // With a zero normal every dot product is 0, and classifyPoint would find all points on
        // the plane.
        EXPECT_GT(magnitude(n), 0.0f) << k;
        EXPECT_EQ(polygon.vertexCount, 3) << k;
        for (const Vertex& vertex : polygon.vertices) {
            EXPECT_EQ(vertex.normal.x, n.x) << k;
            EXPECT_EQ(vertex.normal.y, n.y) << k;
            EXPECT_EQ(vertex.normal.z, n.z) << k;
        }
    }
}

TEST(Level, SceneBoxSpansTheMap) {
    const BuiltInLevel level;
    Vector sceneMin, sceneMax;
    computeSceneBox(level.polygons, LEVEL_POLYGON_COUNT, sceneMin, sceneMax);
    EXPECT_EQ(sceneMin.x, -80.0f);
    EXPECT_EQ(sceneMin.y, -10.0f);
    EXPECT_EQ(sceneMin.z, -60.0f);
    EXPECT_EQ(sceneMax.x, 170.0f);
    EXPECT_EQ(sceneMax.y, 40.0f);
    EXPECT_EQ(sceneMax.z, 160.0f);
}

} // namespace
