/*
 * Exercises the particle code from single helpers up to whole managers: random numbers,
 * reflection, plane intersection, collision, then spark, fountain and bounce systems. A typical
 * test puts systems into a ParticleManager, overwrites one particle's state, steps once or many
 * times and compares the result with worked values. Particles are reached by key and held by
 * reference, so a test copies an old value before the update that changes it. LevelWorld supplies
 * walls to hit, while OpenWorld keeps collisions out of tests about gravity, fading and lifetime.
 * The generator behind std::rand is shared by the whole process, so the tests that create the real
 * systems seed it first.
 */
#include "effects/ParticleTypes.h"

#include "EffectsWorld.h"
#include "world/Classify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A system that records the order in which the framework calls it.
class RecordingSystem : public ParticleSystem {
public:
    // The vector is held by reference because the system itself moves into the manager: the test
    // reads the calls from its own vector afterwards.
    RecordingSystem(const ParticleSettings& settings, std::vector<std::string>& calls)
        : ParticleSystem(settings), calls(calls) {}

    // Records the key as it stands at the moment of the call, which is how the test sees that keys
    // are handed out later. Setting alive here is what makes the particle count in liveCount.
    void initParticle(Particle& particle) override {
        calls.push_back("init key " + std::to_string(particle.key));
        particle.alive = true;
    }
    void prepareParticle(Particle& particle) override {
        calls.push_back("prepare key " + std::to_string(particle.key));
    }

private:
    std::vector<std::string>& calls;
};

ParticleSettings settingsOf(int count) {
    ParticleSettings settings;
    settings.particleCount = count;
    return settings;
}

// The key must be one the system holds, 1 to particleCount. The reference points at the system's
// own particle, so writes through it steer the next update and reads after an update see the new
// state.
Particle& particleOf(ParticleSystem& system, int key) {
    Particle* particle = system.particles.find(key);
    EXPECT_NE(particle, nullptr);
    return *particle;
}

// Updates until the particle dies; the number of updates it took, or −1.
int updatesUntilDead(ParticleSystem& system, Particle& particle, const LevelTree& level) {
    // The limit ends the loop for a particle that never dies; the longest life expected here is
    // about 501 updates. The result −1 lies more than the allowed difference of 1 from every
    // expected count, even from 1.
    for (int n = 1; n <= 2000; ++n) {
        system.update(level);
        if (!particle.alive) {
            return n;
        }
    }
    return -1;
}

// Inside the level a point lies on the front side of every polygon of its leaf (a convex cell);
// a point that got out through a wall lies behind one of them.
bool insideLevel(Vector p, LevelWorld& level) {
    // findLeaf gives only the id, so the node with its polygons is fetched in a second step.
    const BspNode& leaf = level.leaf(findLeaf(p, *level.world.root));
    for (int k = 0; k < leaf.polygonCount(); ++k) {
        const Polygon& polygon = leaf.polygons[k];
        // The normal is brought to unit length so that the classification tolerance is a plain
        // distance, whatever the polygon's size. A point on the plane still counts as inside; only
        // Back fails.
        if (classifyPoint(p, {normalized(polygon.faceNormal()), polygon.vertices[0].position}) ==
            Side::Back) {
            return false;
        }
    }
    return true;
}

TEST(ParticleFramework, AddSystemCreatesKeyedParticlesAndAppendsTheSystem) {
    ParticleManager manager;
    std::vector<std::string> calls;
    ParticleSystem& first =
        addSystem(manager, std::make_unique<RecordingSystem>(settingsOf(3), calls));
    // Each particle is started and prepared before it gets its key and joins the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"init key 0", "prepare key 0", "init key 0",
                                               "prepare key 0", "init key 0", "prepare key 0"}));
    // The calls recorded for this second system are not compared; it is there for the count and
    // the key that follow.
    ParticleSystem& second =
        addSystem(manager, std::make_unique<RecordingSystem>(settingsOf(2), calls));

    EXPECT_EQ(manager.systemCount, 2);
    EXPECT_EQ(first.key, 1);
    EXPECT_EQ(second.key, 2);
    EXPECT_EQ(findSystem(manager, 1), &first);
    EXPECT_EQ(findSystem(manager, 2), &second);
    for (int key = 1; key <= 3; ++key) {
        EXPECT_EQ(particleOf(first, key).key, key);
    }
    // Keys run from 1 to the particle count, so the first key past the end finds nothing.
    EXPECT_EQ(first.particles.find(4), nullptr);
    EXPECT_EQ(first.liveCount(), 3);
    // Clearing the flag leaves the particle in the list: liveCount goes by alive, not by the
    // length of the list.
    particleOf(first, 2).alive = false;
    EXPECT_EQ(first.liveCount(), 2);
}

TEST(ParticleFramework, Random01CoversZeroToOneInFifteenBitSteps) {
    std::srand(1);
    float lowest = 1.0f, highest = 0.0f, sum = 0.0f;
    const int samples = 100000;
    for (int i = 0; i < samples; ++i) {
        const float r = random01();
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
        // Fifteen bits give the values k / 32767, so scaling back must land on a whole number k.
        // The 0.01 allows for float rounding, as neighbouring floats just below 32767 are about
        // 0.002 apart.
        const float steps = r * 32767.0f;
        ASSERT_NEAR(steps, std::round(steps), 0.01f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        sum += r;
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    // The mean of 100000 even draws strays by about 0.001, so 0.01 leaves ample room while still
    // showing a lopsided generator.
    EXPECT_NEAR(sum / samples, 0.5f, 0.01f);
}

TEST(ParticleFramework, ReflectionMirrorsTheVelocityAboutTheNormal) {
    // The velocity's part along the normal is −2; taking it away twice turns y from −2 to 2 and
    // leaves x and z alone.
    const Vector r = reflect({1, -2, 3}, {0, 1, 0});
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.z, 3.0f);
    const Vector n = normalized({1, 1, 0});
    // With a slanted unit normal of about (0.707, 0.707, 0) the part along it is −0.707.
    // Subtracting twice that times the normal adds (1, 1, 0), so (−1, 0, 0) becomes (0, 1, 0).
    const Vector s = reflect({-1, 0, 0}, n);
    EXPECT_NEAR(s.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.y, 1.0f, 1e-6f);
}

TEST(ParticleFramework, LinePlaneIntersectionOfAVerticalAndASlantedLine) {
    const LevelWorld level;
    // Polygon 52: the roof slope over room A, north, rising from y = 10 at z = 40 to 40 at z = 0.
    const Polygon& slope = level.level.polygons[52];
    // The second point, at y = 5, only gives the direction: the meeting point at y = 25 lies
    // beyond it, so the line is not cut off at its end. The slope is y = 40 − 0.75 z, which at z =
    // 20 is 25.
    const Vector vertical = linePlaneIntersection({-30, 0, 20}, {-30, 5, 20}, slope.plane());
    EXPECT_EQ(vertical.x, -30.0f);
    EXPECT_EQ(vertical.z, 20.0f);
    EXPECT_NEAR(vertical.y, 25.0f, 1e-4f);

    // This line climbs one unit in y for each unit in z, so z − 20 must equal y at the meeting
    // point. It meets the slope near y = 14.29, z = 34.29.
    const Vector slanted = linePlaneIntersection({-30, 0, 20}, {-30, 5, 25}, slope.plane());
    EXPECT_EQ(classifyPoint(slanted, {normalized(slope.faceNormal()), slope.vertices[0].position}),
              Side::OnPlane);
    EXPECT_NEAR(slanted.z - 20.0f, slanted.y, 1e-3f);

    // A vertical line cannot meet a vertical wall: the result is not finite and no triangle
    // contains it.
    const Polygon& wall = level.level.polygons[0];
    const Vector none = linePlaneIntersection({0, 0, 0}, {0, 1, 0}, wall.plane());
    EXPECT_FALSE(std::isfinite(none.y));
}

TEST(ParticleFramework, CollideParticleStopsAtTheFloorButNotWithinTheTolerance) {
    const LevelWorld level;
    // Passage C's floor has a normal of length 800: the tolerance is 1.25e-5 units there.
    const Vector start{110, -9, 50};
    // Odd values on purpose: if they are still there afterwards, a miss has left the caller's
    // normal untouched.
    Vector normal{7, 7, 7};
    // This end lies 1e-5 below the floor at y = −10, less than the 1.25e-5 tolerance, so it counts
    // as on the plane and is not moved.
    Vector withinTolerance{110, -10.00001f, 50};
    EXPECT_FALSE(collideParticle(start, withinTolerance, normal, level.tree()));
    EXPECT_EQ(withinTolerance.y, -10.00001f);
    EXPECT_EQ(normal.x, 7.0f);

    // The step falls 1.5 units and meets the floor after 1, two thirds of the way, so x stops at
    // 110 + 0.5 · 2/3 = 110.333. The end point is overwritten with the hit, and the normal comes
    // back at unit length.
    Vector through{110.5f, -10.5f, 50};
    ASSERT_TRUE(collideParticle(start, through, normal, level.tree()));
    EXPECT_NEAR(through.y, -10.0f, 1e-5f);
    EXPECT_NEAR(through.x, 110.333f, 1e-3f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
}

TEST(ParticleFramework, CollideParticleOnlyKnowsThePolygonsOfTheStartLeaf) {
    const LevelWorld level;
    // Room A's south wall is in leaf 1; a step into it from inside is stopped.
    Vector normal;
    // The end is half a unit beyond the wall at z = −60; the collision pulls it back to the wall
    // and returns a normal pointing into the room.
    Vector into{0, 0, -60.5f};
    EXPECT_TRUE(collideParticle({0, 0, -59.5f}, into, normal, level.tree()));
    EXPECT_NEAR(into.z, -60.0f, 1e-4f);
    EXPECT_NEAR(normal.z, 1.0f, 1e-6f);
    // A step that ends in front of every plane hits nothing.
    Vector inside{0, 0, -59.0f};
    EXPECT_FALSE(collideParticle({0, 0, -58.0f}, inside, normal, level.tree()));
}

// The slope belongs to leaf 2 while the step starts in leaf 1, so a search through the start
// leaf's polygons alone would let this particle out through the roof.
TEST(ParticleFramework, AStepIntoTheNextLeafStopsAtThatLeafsSurfaces) {
    const LevelWorld level;
    // Just under room A's ceiling height, next to where the south roof slope starts: the step
    // ends above y = 10, in the roof space's leaf, and behind the slope that belongs to it.
    const Vector start{-25, 9.95f, -39.9f};
    ASSERT_EQ(findLeaf(start, *level.world.root), 1);
    Vector end{-25, 10.25f, -39.9f};
    ASSERT_EQ(findLeaf(end, *level.world.root), 2);
    Vector normal;
    ASSERT_TRUE(collideParticle(start, end, normal, level.tree()));
    // The south slope is y = 10 + 0.75 (z + 40), which at z = −39.9 gives 10.075, below the wanted
    // end of 10.25. Its normal points down and into the room.
    EXPECT_NEAR(end.y, 10.075f, 1e-3f);
    EXPECT_NEAR(normal.y, -0.8f, 1e-5f);
    EXPECT_NEAR(normal.z, 0.6f, 1e-5f);
}

TEST(ParticleFramework, AParticleBouncingInACornerDoesNotLeaveThroughTheOtherSurface) {
    std::srand(4);
    LevelWorld level;
    const NamedTextures textures;
    ParticleManager manager;
    BounceSystem& bouncer = createBouncer(manager, textures.table, FIRST_BOUNCER_POSITION);
    Particle& p = particleOf(bouncer, 1);
    // Down into the floor and on into room A's north wall: reflected off the floor, the whole
    // step would go out through the wall.
    p.position = {-30, -9.96f, 59.8f};
    p.velocity = {0, -0.1f, 0.3f};
    bouncer.update(level.tree());
    // The particle is not moved at all in this update, hence the exact comparison; only its
    // velocity turns, in y for the floor and in z for the wall.
    EXPECT_EQ(p.position.z, 59.8f);
    EXPECT_EQ(p.position.y, -9.96f);
    EXPECT_NEAR(p.velocity.y, 0.1f, 1e-6f);
    EXPECT_NEAR(p.velocity.z, -0.3f, 1e-6f);
    // The next update takes the turned velocity as a full step, from z = 59.8 to 59.5, clear of
    // both surfaces.
    bouncer.update(level.tree());
    EXPECT_TRUE(insideLevel(p.position, level));
    EXPECT_NEAR(p.position.z, 59.5f, 1e-5f);
}

TEST(SparkSystem, SparksFlyOnIntoTheWallWithRandomSpreadAndFade) {
    std::srand(7);
    ParticleManager manager;
    const NamedTextures textures;
    const Vector previous{0, 0, -40};
    const Vector hit{0, 0, -60};
    SparkSystem& sparks = spawnSparks(manager, textures.table, previous, hit);
    EXPECT_GE(sparks.particleCount, 2);
    EXPECT_LE(sparks.particleCount, 7);
    EXPECT_EQ(sparks.texture, textures.table[PARTICLE1_IMAGE].glName);
    EXPECT_EQ(sparks.origin.z, -60.0f);
    // The travel is the hit minus the previous position, −60 − (−40) = −20, so it keeps its length
    // as well as its sense.
    EXPECT_EQ(sparks.travel.z, -20.0f);
    EXPECT_EQ(sparks.direction.y, 0.0f);
    EXPECT_EQ(sparks.liveCount(), sparks.particleCount);
    for (int key = 1; key <= sparks.particleCount; ++key) {
        const Particle& p = particleOf(sparks, key);
        EXPECT_TRUE(p.alive);
        EXPECT_EQ(p.position.z, -60.0f);
        EXPECT_EQ(p.spawnPosition.z, -60.0f);
        // Along the travel (−z) with a random part of up to a quarter each way.
        EXPECT_LE(std::fabs(p.velocity.x), 0.25f);
        EXPECT_LE(std::fabs(p.velocity.y), 0.25f);
        // The range is −0.5 with a quarter either way, so z stays negative and each spark starts
        // off in the shot's direction.
        EXPECT_GE(p.velocity.z, -0.75f);
        EXPECT_LE(p.velocity.z, -0.25f);
        EXPECT_EQ(p.red, 1.0f);
        EXPECT_EQ(p.alpha, 1.0f);
        EXPECT_GE(p.life, 0.5f);
        EXPECT_LE(p.life, 1.0f);
        EXPECT_EQ(p.width, SPARK_SIZE);
        EXPECT_EQ(p.height, SPARK_SIZE);
    }
}

TEST(SparkSystem, CountsFollowTheFirstRandomNumber) {
    const NamedTextures textures;
    for (unsigned seed = 1; seed < 40; ++seed) {
        std::srand(seed);
        // The remainder of 6 is 0 to 5, so the count is 2 to 7. This holds only while the count
        // takes the first number after seeding; drawing anything before it in spawnSparks would
        // shift the sequence.
        const int expected = std::rand() % 6 + 2;
        // Seeding again rewinds the sequence, so spawnSparks draws the very number used for the
        // expected count.
        std::srand(seed);
        ParticleManager manager;
        EXPECT_EQ(spawnSparks(manager, textures.table, {0, 0, 1}, {0, 0, 0}).particleCount,
                  expected);
    }
}

TEST(SparkSystem, LifetimeInOpenSpaceIsFiveHundredUpdatesPerUnitOfLife) {
    std::srand(3);
    // Open space is needed here because a hit costs a spark extra life and would shorten the
    // count.
    const OpenWorld open;
    const NamedTextures textures;
    struct Case {
        float life;
        int updates;
    };
    // A full life takes 500 updates to use up and the spark dies in the one after, hence 501; half
    // a life gives 250 + 1, and no life at all ends in the first update. The difference of 1
    // allowed below covers rounding in the repeated subtraction.
    for (const Case c : {Case{1.0f, 501}, Case{0.5f, 251}, Case{0.0f, 1}}) {
        SCOPED_TRACE(c.life);
        ParticleManager manager;
        SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, 1}, {0, 0, 0});
        Particle& p = particleOf(sparks, 1);
        p.life = c.life;
        EXPECT_NEAR(updatesUntilDead(sparks, p, open.tree()), c.updates, 1);
    }
}

TEST(SparkSystem, GravityPullsEveryUpdateAndAlphaIsTheLifeBeforeTheLoss) {
    std::srand(3);
    const OpenWorld open;
    const NamedTextures textures;
    ParticleManager manager;
    SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, 1}, {0, 0, 0});
    Particle& p = particleOf(sparks, 1);
    p.life = 0.8f;
    const Vector v0 = p.velocity;
    const Vector start = p.position;
    sparks.update(open.tree());
    EXPECT_FLOAT_EQ(p.velocity.y, v0.y - SPARK_GRAVITY);
    EXPECT_EQ(p.velocity.x, v0.x);
    // Gravity comes off the velocity before the move, so the first step already uses the reduced
    // speed.
    EXPECT_FLOAT_EQ(p.position.y, start.y + v0.y - SPARK_GRAVITY);
    EXPECT_EQ(p.previousPosition.y, start.y);
    // Alpha takes the life as it was before this update's loss, so it runs one update behind the
    // life.
    EXPECT_EQ(p.alpha, 0.8f);
    EXPECT_FLOAT_EQ(p.life, 0.8f - SPARK_LIFE_LOSS);
}

TEST(SparkSystem, ASparkHittingTheFloorBouncesAtAThirdOfItsSpeed) {
    std::srand(3);
    const LevelWorld level;
    const NamedTextures textures;
    ParticleManager manager;
    // The sparks start at the hit point, 0.2 above the floor at y = −10, so the downward step of a
    // little over 0.5 set below must cross it.
    SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, -40}, {0, -9.8f, -50});
    Particle& p = particleOf(sparks, 1);
    p.velocity = {0.1f, -0.5f, 0.0f};
    p.life = 1.0f;
    sparks.update(level.tree());
    // Reflected off the floor from where it was: the whole reflected step upwards.
    const float vy = -0.5f - SPARK_GRAVITY;
    // The move uses the reflected step at full length; the slowing by HIT_SPEED_FACTOR reaches
    // only the velocity kept for later updates.
    EXPECT_NEAR(p.position.y, -9.8f - vy, 1e-5f);
    EXPECT_NEAR(p.position.x, 0.1f, 1e-5f);
    EXPECT_NEAR(p.velocity.y, float(-vy * HIT_SPEED_FACTOR), 1e-6f);
    // The slowing applies along the floor too, not just to the part that was turned round.
    EXPECT_NEAR(p.velocity.x, float(0.1 * HIT_SPEED_FACTOR), 1e-6f);
    // A hit costs life on top of the ordinary loss of the same update.
    EXPECT_NEAR(p.life, 1.0f - SPARK_LIFE_LOSS - SPARK_HIT_LIFE_LOSS, 1e-6f);
}

TEST(FountainSystem, StartsRedRisingAndFadesToWhiteThenStays) {
    std::srand(11);
    const OpenWorld open;
    const NamedTextures textures;
    ParticleManager manager;
    FountainSystem& fountain = createFountain(manager, textures.table, {1, 2, 3});
    EXPECT_EQ(fountain.particleCount, FOUNTAIN_PARTICLE_COUNT);
    EXPECT_EQ(fountain.texture, textures.table[PARTICLE2_IMAGE].glName);
    EXPECT_EQ(fountain.direction.y, 1.0f);
    for (int key = 1; key <= fountain.particleCount; ++key) {
        const Particle& p = particleOf(fountain, key);
        EXPECT_EQ(p.red, 1.0f);
        EXPECT_EQ(p.green, 0.0f);
        EXPECT_EQ(p.life, 1.0f);
        EXPECT_EQ(p.width, FOUNTAIN_SIZE);
        EXPECT_GE(p.velocity.y, 0.125f);
        EXPECT_LE(p.velocity.y, 0.375f);
        EXPECT_LE(std::fabs(p.velocity.x), 0.025f);
        EXPECT_LE(std::fabs(p.velocity.z), 0.025f);
    }

    Particle& p = particleOf(fountain, 1);
    const float vy = p.velocity.y;
    fountain.update(open.tree());
    EXPECT_FLOAT_EQ(p.green, FOUNTAIN_COLOUR_STEP);
    EXPECT_FLOAT_EQ(p.blue, FOUNTAIN_COLOUR_STEP);
    EXPECT_EQ(p.red, 1.0f);
    EXPECT_FLOAT_EQ(p.velocity.y, vy - FOUNTAIN_GRAVITY);
    // The update above was the first, so counting goes on from 2. After 166 steps green is still
    // below 1 and the 167th brings it there, which puts the step near 0.006; the exact 1 shows
    // that the colour is capped.
    for (int n = 2; n <= 166; ++n) {
        fountain.update(open.tree());
    }
    EXPECT_LT(p.green, 1.0f);
    fountain.update(open.tree());
    EXPECT_EQ(p.green, 1.0f);
    for (int n = 168; n <= 300; ++n) {
        fountain.update(open.tree());
    }
    EXPECT_EQ(p.red, 1.0f);
    EXPECT_EQ(p.green, 1.0f);
    EXPECT_EQ(p.blue, 1.0f);
    // Life must still be left after 300 updates, since running out would restart the particle in
    // red and undo the white checked above.
    EXPECT_NEAR(p.life, 1.0f - 300 * FOUNTAIN_LIFE_LOSS, 1e-3f);
}

TEST(FountainSystem, AParticleWhoseLifeRunsOutRestartsAtTheOrigin) {
    std::srand(11);
    const OpenWorld open;
    const NamedTextures textures;
    ParticleManager manager;
    FountainSystem& fountain = createFountain(manager, textures.table, {1, 2, 3});
    Particle& p = particleOf(fountain, 1);
    // Moved far from the origin so that the return to it cannot be mistaken for an ordinary step.
    p.position = {50, 50, 50};
    p.green = p.blue = 1.0f;
    // Exactly 0 counts as run out.
    p.life = 0.0f;
    fountain.update(open.tree());
    EXPECT_TRUE(p.alive);
    // The position is exactly the origin and the life exactly 1: the update that restarts a
    // particle neither moves it nor takes life from it.
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.life, 1.0f);
    EXPECT_EQ(p.red, 1.0f);
    // Restarted red, then this update's colour step.
    EXPECT_FLOAT_EQ(p.green, FOUNTAIN_COLOUR_STEP);
    // Restarting in place of dying keeps the live count full, so a fountain never becomes empty
    // and is not removed by the manager.
    EXPECT_EQ(fountain.liveCount(), FOUNTAIN_PARTICLE_COUNT);
}

TEST(BounceSystem, ParticlesKeepTheirSpeedBetweenFloorAndCeilingForThousandsOfUpdates) {
    std::srand(5);
    LevelWorld level;
    const NamedTextures textures;
    ParticleManager manager;
    createStartUpSystems(manager, textures.table);
    ASSERT_EQ(manager.systemCount, 3);
    // The start-up order puts the first bouncer at key 2. A cast to a reference throws when the
    // kind is wrong, which fails the test.
    BounceSystem& bouncer = dynamic_cast<BounceSystem&>(*findSystem(manager, 2));
    EXPECT_EQ(bouncer.particleCount, BOUNCE_PARTICLE_COUNT);
    EXPECT_EQ(bouncer.origin.x, -10.0f);

    std::vector<float> speeds;
    std::vector<float> risings;
    for (int key = 1; key <= bouncer.particleCount; ++key) {
        speeds.push_back(magnitude(particleOf(bouncer, key).velocity));
        risings.push_back(particleOf(bouncer, key).velocity.y);
    }
    int floorBounces = 0;
    int ceilingBounces = 0;
    for (int n = 0; n < 5000; ++n) {
        updateParticleLeaves(manager, level.tree());
        for (int key = 1; key <= bouncer.particleCount; ++key) {
            const Particle& p = particleOf(bouncer, key);
            // Reflection about a unit normal keeps the length, so the speed may differ from its
            // starting value only by rounding, even after thousands of bounces.
            ASSERT_NEAR(magnitude(p.velocity), speeds[key - 1], 1e-3f) << n << " " << key;
            ASSERT_TRUE(insideLevel(p.position, level))
                << "update " << n << " particle " << key << " at " << p.position.x << " "
                << p.position.y << " " << p.position.z;
            const float rising = risings[key - 1];
            // A bounce is seen as a change of sign in the vertical speed between two updates: from
            // falling to rising here, from rising to falling on the next line. Each comparison
            // adds 0 or 1.
            floorBounces += rising < 0.0f && p.velocity.y > 0.0f;
            ceilingBounces += rising > 0.0f && p.velocity.y < 0.0f;
            risings[key - 1] = p.velocity.y;
        }
    }
    // Up and down between floor and roof, many times each.
    EXPECT_GT(floorBounces, 5 * BOUNCE_PARTICLE_COUNT);
    // The counts are sums over the whole system, so this asks for more than five bounces per
    // particle on average, not from each one.
    EXPECT_GT(ceilingBounces, 5 * BOUNCE_PARTICLE_COUNT);
    EXPECT_EQ(manager.systemCount, 3);
}

TEST(ParticleManagerStep, ASystemIsRemovedOneStepAfterItsLastSparkDies) {
    std::srand(9);
    const LevelWorld level;
    const NamedTextures textures;
    ParticleManager manager;
    createFountain(manager, textures.table, FOUNTAIN_POSITION);
    SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, -40}, {0, 0, -50});
    BounceSystem& bouncer = createBouncer(manager, textures.table, FIRST_BOUNCER_POSITION);
    ASSERT_EQ(sparks.key, 2);
    ASSERT_EQ(bouncer.key, 3);

    for (int key = 1; key <= sparks.particleCount; ++key) {
        // With no life left, the very next step is each spark's last.
        particleOf(sparks, key).life = 0.0f;
    }
    // This step kills the sparks; the system stays until the next one.
    updateParticleLeaves(manager, level.tree());
    EXPECT_EQ(sparks.liveCount(), 0);
    EXPECT_EQ(manager.systemCount, 3);

    // Copied, because the reference would follow the particle through the step.
    const Vector before = particleOf(bouncer, 1).position;
    updateParticleLeaves(manager, level.tree());
    EXPECT_EQ(manager.systemCount, 2);
    // Removing key 2 moves the later system down, so keys stay without gaps from 1 to systemCount
    // and the old last key finds nothing. A key kept across a step can therefore name another
    // system.
    EXPECT_EQ(bouncer.key, 2);
    EXPECT_EQ(findSystem(manager, 2), &bouncer);
    EXPECT_EQ(findSystem(manager, 3), nullptr);
    // The system that moved down into the freed key was still updated in that step.
    EXPECT_NE(particleOf(bouncer, 1).position.y, before.y);
}

TEST(ParticleManagerStep, EveryParticleLearnsItsLeaf) {
    std::srand(9);
    const LevelWorld level;
    const NamedTextures textures;
    ParticleManager manager;
    createFountain(manager, textures.table, {110, -9, 50});
    createBouncer(manager, textures.table, {140, -9, 120});
    updateParticleLeaves(manager, level.tree());
    for (int key = 1; key <= 2; ++key) {
        ParticleSystem& system = *findSystem(manager, key);
        for (int k = 1; k <= system.particleCount; ++k) {
            const Particle& p = particleOf(system, k);
            // The leaf is looked up for the position after the step, so the stored id must belong
            // to where the particle is now and not to where it came from.
            EXPECT_EQ(p.leaf, findLeaf(p.position, *level.world.root));
        }
    }
    // Passage C south of z = 60 is leaf 4, room D leaf 6.
    EXPECT_EQ(particleOf(*findSystem(manager, 1), 1).leaf, 4);
    EXPECT_EQ(particleOf(*findSystem(manager, 2), 1).leaf, 6);
}

TEST(ParticleTypes, StartUpSystemsInTheirOrderAndKinds) {
    std::srand(2);
    const NamedTextures textures;
    ParticleManager manager;
    createStartUpSystems(manager, textures.table);
    // The loop and the colour checks dereference systems 1 to 3, so a wrong count has to end the
    // test here.
    ASSERT_EQ(manager.systemCount, 3);
    const char* kinds[] = {"fountain", "bounce", "bounce"};
    const Vector origins[] = {FOUNTAIN_POSITION, FIRST_BOUNCER_POSITION, SECOND_BOUNCER_POSITION};
    for (int key = 1; key <= 3; ++key) {
        const ParticleSystem& system = *findSystem(manager, key);
        EXPECT_STREQ(particleSystemKind(system), kinds[key - 1]);
        EXPECT_EQ(system.origin.x, origins[key - 1].x);
        EXPECT_EQ(system.origin.y, -10.0f);
        EXPECT_EQ(system.origin.z, -30.0f);
    }
    // The first colour component is red: full for the fountain, whose particles start red, and
    // zero for the bouncer.
    EXPECT_EQ(findSystem(manager, 1)->colour[0], 1.0f);
    EXPECT_EQ(findSystem(manager, 2)->colour[0], 0.0f);
}

} // namespace
