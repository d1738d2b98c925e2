#include "effects/Bullets.h"

#include "EffectsWorld.h"
#include "effects/ParticleTypes.h"
#include "support/GlTest.h"
#include "world/Classify.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// A camera turned about y so that it looks along the given horizontal world direction.
Quaternion lookingAlong(Vector direction) {
    for (const float degrees : {0.0f, 90.0f, 180.0f, -90.0f}) {
        Camera probe;
        probe.orientation.fromEuler(0.0f, degrees * degToRad, 0.0f);
        // The camera looks along its −z axis.
        if (dotProduct(probe.zAxis() * -1.0f, direction) > 0.999f) {
            return probe.orientation;
        }
    }
    ADD_FAILURE() << "no yaw looks that way";
    return {};
}

// The built-in level, the bullet table and a camera with a 45° view, as the frame has them
// when the bullets move.
class BulletFlight : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        std::srand(21);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, 1.0, 0.8, 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        buildBulletMeshes(state, textures.table);
        setFlashSizes(state);
        camera.reset();
    }

    void place(Vector position, Quaternion orientation = {}) {
        camera.position = position;
        camera.orientation = orientation;
        camera.applyView();
    }

    int fire() {
        const int slot = freeBulletSlot(state);
        EXPECT_GE(slot, 0);
        fireBullet(state, slot, camera);
        return slot;
    }

    // One frame's bullet step, after the walk has marked the leaves (all of them unless told).
    void frame(float seconds, bool allVisible = true) {
        setBulletFrameTime(state, seconds);
        if (allVisible) {
            level.markAllVisible();
        }
        updateBullets(state, BulletFrame{level.tree(), camera, slowBullets, burnDecals}, particles,
                      textures.table);
    }

    // Frames until the bullet stops; the number of frames, or −1.
    int flyUntilStopped(const Bullet& bullet, float seconds, int limit = 1000) {
        for (int n = 1; n <= limit; ++n) {
            frame(seconds);
            if (!bullet.active) {
                return n;
            }
        }
        return -1;
    }

    LevelWorld level;
    NamedTextures textures;
    BulletState state;
    ParticleManager particles;
    Camera camera;
    bool slowBullets = false;
    bool burnDecals = true;
};

TEST(BulletMeshes, TwelveTrianglesOfTheBoxTexturedWithTheBurnImage) {
    NamedTextures textures;
    BulletState state;
    state.bullets[3].active = 1;
    buildBulletMeshes(state, textures.table);
    for (const Bullet& bullet : state.bullets) {
        ASSERT_EQ(bullet.triangleCount, BULLET_TRIANGLE_COUNT);
        ASSERT_NE(bullet.triangles, nullptr);
        EXPECT_EQ(bullet.active, 0);
    }
    const Polygon* mesh = state.bullets[0].triangles.get();
    // Triangle 0 is (0, 2, 3) of the top face; triangle 3 is (5, 4, 7) of the bottom.
    EXPECT_EQ(mesh[0].vertices[1].position.x, 0.05f);
    EXPECT_EQ(mesh[0].vertices[1].position.z, -0.2f);
    EXPECT_EQ(mesh[3].vertices[2].position.x, -0.05f);
    EXPECT_EQ(mesh[3].vertices[2].position.y, -0.05f);
    float lowestZ = 0.0f;
    for (int i = 0; i < BULLET_TRIANGLE_COUNT; ++i) {
        const Polygon& triangle = mesh[i];
        EXPECT_EQ(triangle.texture, textures.table[BURN_DECAL_IMAGE].glName);
        EXPECT_EQ(triangle.scaleU, 1.0f);
        EXPECT_EQ(triangle.rotation, 0.0f);
        const float expectedU[2][3] = {{0, 1, 0}, {0, 1, 1}};
        const float expectedV[2][3] = {{0, 1, 1}, {0, 0, 1}};
        for (int k = 0; k < 3; ++k) {
            const Vertex& vertex = triangle.vertices[k];
            EXPECT_EQ(vertex.u, expectedU[i % 2][k]);
            EXPECT_EQ(vertex.v, expectedV[i % 2][k]);
            EXPECT_EQ(magnitude(vertex.normal), 0.0f);
            EXPECT_EQ(std::fabs(vertex.position.x), 0.05f);
            EXPECT_EQ(std::fabs(vertex.position.y), 0.05f);
            lowestZ = std::min(lowestZ, vertex.position.z);
        }
    }
    EXPECT_EQ(lowestZ, -0.2f);

    releaseBullets(state);
    for (const Bullet& bullet : state.bullets) {
        EXPECT_EQ(bullet.triangles, nullptr);
        EXPECT_EQ(bullet.triangleCount, 0);
    }
}

TEST(BulletSlots, FiringCopiesTheCameraIntoTheLowestFreeSlot) {
    NamedTextures textures;
    BulletState state;
    buildBulletMeshes(state, textures.table);
    Camera camera;
    camera.reset();
    camera.position = {5, 1, -7};
    camera.orientation.fromEuler(0.2f, 0.7f, 0.1f);

    EXPECT_EQ(freeBulletSlot(state), 0);
    fireBullet(state, 0, camera);
    const Bullet& bullet = state.bullets[0];
    EXPECT_EQ(bullet.active, 1);
    EXPECT_EQ(bullet.searching, 1);
    EXPECT_EQ(bullet.position.x, 5.0f);
    EXPECT_EQ(bullet.startPosition.z, -7.0f);
    EXPECT_EQ(bullet.previousPosition.y, 1.0f);
    EXPECT_EQ(bullet.direction.x, camera.zAxis().x);
    EXPECT_EQ(bullet.direction.z, camera.zAxis().z);
    EXPECT_EQ(bullet.orientation.w, camera.orientation.w);
    EXPECT_EQ(state.muzzleFlash.due, 1);

    for (int i = 1; i < BULLET_COUNT; ++i) {
        const int slot = freeBulletSlot(state);
        ASSERT_EQ(slot, i);
        fireBullet(state, slot, camera);
    }
    // All fifty fly: none is free until one stops, and firing into no slot does nothing.
    EXPECT_EQ(freeBulletSlot(state), -1);
    state.muzzleFlash.due = 0;
    fireBullet(state, freeBulletSlot(state), camera);
    EXPECT_EQ(state.muzzleFlash.due, 0);
    state.bullets[17].active = 0;
    EXPECT_EQ(freeBulletSlot(state), 17);
}

TEST_F(BulletFlight, AShotAtAWallAHundredUnitsAwayHitsItAfterAnEighthOfASecondOrSo) {
    place({0, 0, 40});
    const Bullet& bullet = state.bullets[fire()];
    const float seconds = 1.0f / 120.0f;

    frame(seconds);
    // The first update found the wall: room A's south wall in leaf 1.
    EXPECT_EQ(bullet.searching, 0);
    EXPECT_EQ(bullet.targetLeaf, 1);
    EXPECT_NEAR(bullet.hitPoint.z, -60.0f, 1e-3f);
    EXPECT_NEAR(bullet.hitPoint.x, 0.0f, 1e-3f);
    EXPECT_NEAR(bullet.position.z, 40.0f - BULLET_SPEED * seconds, 1e-3f);
    EXPECT_EQ(bullet.leaf, 1);
    const Polygon& target = level.leaf(1).polygons[bullet.targetPolygon];
    EXPECT_EQ(target.vertices[0].position.z, -60.0f);

    int frames = 1;
    while (bullet.active && frames < 100) {
        EXPECT_EQ(particles.systemCount, 0);
        EXPECT_EQ(level.leaf(1).decalCount, 0);
        EXPECT_EQ(state.impactFlash.due, 0);
        frame(seconds);
        ++frames;
    }
    // 100 units at 1200 per second.
    EXPECT_GE(frames * seconds, 100.0f / 1200.0f - 1e-4f);
    EXPECT_LE(frames * seconds, 100.0f / 1200.0f + seconds + 1e-4f);

    // Sparks at the crossing, flying on into the wall.
    ASSERT_EQ(particles.systemCount, 1);
    const ParticleSystem& sparks = *findSystem(particles, 1);
    EXPECT_STREQ(particleSystemKind(sparks), "spark");
    EXPECT_NEAR(sparks.origin.z, -60.0f, 1e-3f);
    EXPECT_LT(sparks.travel.z, 0.0f);

    // A burn mark in the target leaf, a 2 × 2 square on the wall around the hit point.
    BspNode& leaf = level.leaf(1);
    ASSERT_EQ(leaf.decalCount, 1);
    const Decal& decal = *leaf.decals.find(1);
    EXPECT_EQ(decal.key, 1);
    EXPECT_NE(decal.kind, 0);
    EXPECT_EQ(decal.size, BURN_DECAL_SIZE);
    EXPECT_EQ(decal.framesLeft, DECAL_LIFETIME);
    EXPECT_EQ(decal.position.z, bullet.hitPoint.z);
    for (const Vertex& corner : decal.corners) {
        EXPECT_NEAR(corner.position.z, -60.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(corner.position.x - bullet.hitPoint.x), 1.0f, 1e-4f);
        EXPECT_NEAR(std::fabs(corner.position.y - bullet.hitPoint.y), 1.0f, 1e-4f);
    }

    EXPECT_EQ(state.impactFlash.due, 1);
    EXPECT_EQ(state.impactFlash.position.z, bullet.hitPoint.z);
}

TEST_F(BulletFlight, WithBurnMarksOffTheImpactLeavesABulletHole) {
    burnDecals = false;
    place({-50, 0, 0}, lookingAlong({-1, 0, 0}));
    const Bullet& bullet = state.bullets[fire()];
    ASSERT_GT(flyUntilStopped(bullet, 0.01f), 0);
    const BspNode& leaf = level.leaf(bullet.targetLeaf);
    ASSERT_EQ(leaf.decalCount, 1);
    const Decal& decal = *leaf.decals.find(1);
    EXPECT_EQ(decal.kind, 0);
    EXPECT_EQ(decal.size, BULLET_HOLE_SIZE);
    // Room A's west wall at x = −80: a 1 × 1 square in its plane.
    for (const Vertex& corner : decal.corners) {
        EXPECT_NEAR(corner.position.x, -80.0f, 1e-3f);
        EXPECT_NEAR(std::fabs(corner.position.z - bullet.hitPoint.z), 0.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(corner.position.y - bullet.hitPoint.y), 0.5f, 1e-4f);
    }
}

TEST_F(BulletFlight, SlowBulletsCoverTenUnitsASecond) {
    place({0, 0, 40});
    const Bullet& bullet = state.bullets[fire()];
    slowBullets = true;
    frame(0.5f);
    EXPECT_NEAR(bullet.position.z, 35.0f, 1e-4f);
    frame(0.25f);
    EXPECT_NEAR(bullet.position.z, 32.5f, 1e-4f);
    EXPECT_EQ(bullet.previousPosition.z, 35.0f);
    slowBullets = false;
    frame(0.01f);
    EXPECT_NEAR(bullet.position.z, 20.5f, 1e-3f);
    EXPECT_EQ(bullet.active, 1);
}

TEST_F(BulletFlight, TheNearestWallOnTheLineWinsTheSearch) {
    // From room A's north strip towards +x: the wall at x = 20 is 20 units ahead; passage C's
    // east wall at x = 120 also faces the bullet and also lies on its line.
    place({0, 0, 50}, lookingAlong({1, 0, 0}));
    const Bullet& bullet = state.bullets[fire()];
    frame(0.001f);
    ASSERT_EQ(bullet.searching, 0);
    EXPECT_NEAR(bullet.hitPoint.x, 20.0f, 1e-3f);
    EXPECT_NEAR(bullet.hitPoint.z, 50.0f, 1e-3f);
    EXPECT_EQ(bullet.targetLeaf, 5);
}

TEST_F(BulletFlight, OnlyLeavesMarkedVisibleAreSearched) {
    place({0, 0, 40});
    const Bullet& bullet = state.bullets[fire()];
    level.markAllVisible();
    level.leaf(1).visible = 0;
    frame(0.001f, false);
    EXPECT_EQ(bullet.searching, 1);
    // The next frame, with the leaf seen again, finds it.
    frame(0.001f);
    EXPECT_EQ(bullet.searching, 0);
    EXPECT_EQ(bullet.targetLeaf, 1);
}

TEST_F(BulletFlight, ABulletWithNoTargetIsDroppedPastFiveHundredUnits) {
    place({0, 0, 40});
    const Bullet& bullet = state.bullets[fire()];
    level.markAllVisible(false);
    // 120 units a frame: 480 after four frames, 600 after five.
    for (int n = 1; n <= 4; ++n) {
        frame(0.1f, false);
        ASSERT_EQ(bullet.active, 1) << n;
    }
    frame(0.1f, false);
    EXPECT_EQ(bullet.active, 0);
    EXPECT_EQ(bullet.searching, 1);
    EXPECT_EQ(particles.systemCount, 0);
    EXPECT_EQ(state.impactFlash.due, 0);
    for (int id = 1; id <= level.world.tree.leafCount; ++id) {
        EXPECT_EQ(level.leaf(id).decalCount, 0);
    }
}

TEST_F(BulletFlight, AnImpactFarFromTheCameraStillCounts) {
    place({0, 0, 40});
    const Bullet& bullet = state.bullets[fire()];
    frame(0.001f);
    ASSERT_EQ(bullet.searching, 0);
    // The camera has drawn back; the next step of 120 units ends 501 units from it, behind
    // the wall.
    camera.position = {0, 0, 420};
    frame(0.1f);
    EXPECT_EQ(bullet.active, 0);
    EXPECT_GT(magnitude(bullet.position - camera.position), BULLET_RANGE);
    EXPECT_EQ(particles.systemCount, 1);
    EXPECT_EQ(level.leaf(1).decalCount, 1);
    EXPECT_EQ(state.impactFlash.due, 1);
}

TEST_F(BulletFlight, AFullLeafGetsSparksButNoDecalAndNoFlash) {
    place({0, 0, 40});
    for (int shot = 1; shot <= MAX_DECALS_PER_LEAF; ++shot) {
        const Bullet& bullet = state.bullets[fire()];
        ASSERT_GT(flyUntilStopped(bullet, 0.02f), 0) << shot;
    }
    BspNode& leaf = level.leaf(1);
    ASSERT_EQ(leaf.decalCount, MAX_DECALS_PER_LEAF);
    for (int key = 1; key <= MAX_DECALS_PER_LEAF; ++key) {
        ASSERT_EQ(leaf.decals.find(key)->key, key);
    }
    state.impactFlash.due = 0;

    const Bullet& bullet = state.bullets[fire()];
    ASSERT_GT(flyUntilStopped(bullet, 0.02f), 0);
    EXPECT_EQ(particles.systemCount, MAX_DECALS_PER_LEAF + 1);
    EXPECT_EQ(leaf.decalCount, MAX_DECALS_PER_LEAF);
    EXPECT_EQ(leaf.decals.find(MAX_DECALS_PER_LEAF + 1), nullptr);
    EXPECT_EQ(state.impactFlash.due, 0);
}

TEST_F(BulletFlight, InViewMeansInsideTheSidePlanesAndAheadOfTheEye) {
    place({0, 0, 0});
    EXPECT_TRUE(isInView(camera, {0, 0, -10}));
    EXPECT_TRUE(isInView(camera, {3, -3, -10}));
    // Beyond the far distance still counts: only the eye's own plane bounds the depth.
    EXPECT_TRUE(isInView(camera, {0, 0, -5000}));
    EXPECT_FALSE(isInView(camera, {0, 0, 10}));
    EXPECT_FALSE(isInView(camera, {10, 0, -10}));
    EXPECT_FALSE(isInView(camera, {0, -10, -10}));
    EXPECT_FALSE(isInView(camera, {0, 0, -3000000}));

    // The same point from a camera that has moved and turned.
    place({50, 0, 0}, lookingAlong({1, 0, 0}));
    EXPECT_TRUE(isInView(camera, {60, 0, 0}));
    EXPECT_FALSE(isInView(camera, {40, 0, 0}));
}

TEST(PlaceDecal, SquaresLieInTheWallWithTheFixedTangentsOnAxisWalls) {
    struct Case {
        const char* wall;
        Polygon polygon;
        Vector tangent;
        Vector bitangent;
    };
    const BuiltInLevel level;
    const Case cases[] = {
        // Room A's south wall faces +z: tangent (N.z, 0, 0).
        {"facing +z", level.polygons[0], {1, 0, 0}, {0, 1, 0}},
        {"facing -z", level.polygons[28], {-1, 0, 0}, {0, 1, 0}},
        // Room A's west wall faces +x: tangent (0, 0, −1).
        {"facing +x", level.polygons[30], {0, 0, -1}, {0, 1, 0}},
        {"facing -x", level.polygons[2], {0, 0, 1}, {0, 1, 0}},
        {"floor", level.polygons[32], {0, 0, -1}, {-1, 0, 0}},
        {"ceiling", level.polygons[40], {0, 0, -1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wall);
        Decal decal;
        decal.size = 1.5f;
        const Vector p = c.polygon.vertices[0].position;
        placeDecal(p, c.polygon, decal);
        const Vector t = (decal.corners[1].position - decal.corners[0].position) * (1.0f / 3.0f);
        const Vector b = (decal.corners[3].position - decal.corners[0].position) * (1.0f / 3.0f);
        EXPECT_NEAR(t.x, c.tangent.x, 1e-5f);
        EXPECT_NEAR(t.y, c.tangent.y, 1e-5f);
        EXPECT_NEAR(t.z, c.tangent.z, 1e-5f);
        EXPECT_NEAR(b.x, c.bitangent.x, 1e-5f);
        EXPECT_NEAR(b.y, c.bitangent.y, 1e-5f);
        EXPECT_NEAR(b.z, c.bitangent.z, 1e-5f);
    }
}

TEST(PlaceDecal, OnASlopeTheSquareIsCentredInThePlane) {
    const BuiltInLevel level;
    // The roof slope over corridor B, south: no normal component is exactly 1.
    const Polygon& slope = level.polygons[42];
    const Vector n = normalized(slope.faceNormal());
    const Vector p =
        (slope.vertices[0].position + slope.vertices[1].position + slope.vertices[2].position) *
        (1.0f / 3.0f);
    Decal decal;
    decal.size = 1.0f;
    placeDecal(p, slope, decal);
    Vector centre;
    for (const Vertex& corner : decal.corners) {
        EXPECT_NEAR(dotProduct(corner.position - p, n), 0.0f, 1e-4f);
        EXPECT_NEAR(magnitude(corner.position - p), std::sqrt(2.0f), 1e-4f);
        centre = centre + corner.position * 0.25f;
    }
    EXPECT_NEAR(magnitude(centre - p), 0.0f, 1e-4f);
    // Adjacent sides are 2 long and at right angles.
    const Vector side1 = decal.corners[1].position - decal.corners[0].position;
    const Vector side2 = decal.corners[3].position - decal.corners[0].position;
    EXPECT_NEAR(magnitude(side1), 2.0f, 1e-4f);
    EXPECT_NEAR(magnitude(side2), 2.0f, 1e-4f);
    EXPECT_NEAR(dotProduct(side1, side2), 0.0f, 1e-4f);
}

} // namespace
