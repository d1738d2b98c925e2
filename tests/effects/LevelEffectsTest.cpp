// Particles in compiled levels, whose leaves are many and small and whose solids lie behind
// every wall: bouncers, fountains and bursts of sparks thrown at the walls keep flying for
// thousands of updates and never reach a solid leaf. Run on a small map of the compiler's tests
// and on every shared level beside the checkout (each skipped when absent).
#include "EffectsWorld.h"

#include "effects/ParticleTypes.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "support/RandomPoint.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

struct CompiledWorld {
    CompiledLevel level;
    MapWorld map;

    explicit CompiledWorld(const std::string& path) {
        std::vector<MapMessage> messages;
        if (compileMapFile(path, level, messages)) {
            buildMapWorld(level, map);
        }
    }
    bool loaded() const { return map.world.root != nullptr; }
    LevelTree tree() const { return {*map.world.root, map.world.tree}; }

    // Whether the engine's leaf of the point is one the compiler found inside the solids.
    bool solidAt(Vector point) const {
        const int id = findLeaf(point, *map.world.root);
        return id < 1 || id > static_cast<int>(level.leaves.size()) ||
               level.leaves[static_cast<size_t>(id - 1)].solid;
    }

    std::vector<const Polygon*> triangles() const {
        std::vector<const Polygon*> all;
        map.world.tree.leafList.forEach([&](const NodeRef& ref) {
            for (const Polygon& polygon : ref.node->polygons) {
                all.push_back(&polygon);
            }
        });
        return all;
    }
};

std::vector<std::string> levelPaths() {
    std::vector<std::string> paths{std::string(SANDREL_TEST_MAPS) + "/two_rooms.map"};
    for (const char* name : {"qbspfeatures", "light_general", "retrojam1_ericw", "e3m4"}) {
        const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + name + ".map";
        if (std::filesystem::exists(path)) {
            paths.push_back(path);
        }
    }
    return paths;
}

// A random point of a random triangle and the triangle's unit normal.
struct WallPoint {
    Vector point;
    Vector normal;
};

WallPoint randomWallPoint(const std::vector<const Polygon*>& triangles, std::mt19937& random) {
    std::uniform_int_distribution<size_t> pick(0, triangles.size() - 1);
    const Polygon& polygon = *triangles[pick(random)];
    return {randomPointOn(polygon, random), normalized(polygon.faceNormal())};
}

constexpr int UPDATES = 5000;
constexpr int SPARK_INTERVAL = 20;
// World units between a wall and the point a shot is taken to have met it.
constexpr float HIT_OFFSET = 0.01f;
constexpr int FOUNTAINS = 4;
constexpr int BOUNCERS = 8;

} // namespace

TEST(LevelFileParticles, BouncersFountainsAndSparksStayOutOfTheSolidsForFiveThousandUpdates) {
    for (const std::string& path : levelPaths()) {
        SCOPED_TRACE(path);
        const CompiledWorld world(path);
        ASSERT_TRUE(world.loaded());
        const std::vector<const Polygon*> triangles = world.triangles();
        ASSERT_FALSE(triangles.empty());
        std::mt19937 random(11);
        std::srand(11);
        const NamedTextures textures;
        ParticleManager manager;

        // Fountains and bouncers a little in front of walls, floors and ceilings, in open air;
        // one bouncer at the spawn.
        ASSERT_FALSE(world.solidAt(world.map.spawnEye));
        createBouncer(manager, textures.table, world.map.spawnEye);
        int placed = 0;
        while (placed < FOUNTAINS + BOUNCERS - 1) {
            const WallPoint wall = randomWallPoint(triangles, random);
            const Vector point = wall.point + wall.normal * 2.0f;
            if (world.solidAt(point)) {
                continue;
            }
            if (placed < FOUNTAINS) {
                createFountain(manager, textures.table, point);
            } else {
                createBouncer(manager, textures.table, point);
            }
            ++placed;
        }

        int sparksThrown = 0;
        long particleSteps = 0;
        for (int update = 0; update < UPDATES; ++update) {
            if (update % SPARK_INTERVAL == 0) {
                // A shot's sparks where it met a wall, thrown on into the wall. The hit is taken
                // a hair in front of the wall: a point on it lies on the plane between open and
                // solid, and which side holds it is a toss-up.
                const WallPoint wall = randomWallPoint(triangles, random);
                const Vector hit = wall.point + wall.normal * HIT_OFFSET;
                if (!world.solidAt(hit)) {
                    spawnSparks(manager, textures.table, hit + wall.normal, hit);
                    ++sparksThrown;
                }
            }
            updateParticleLeaves(manager, world.tree());
            for (int key = 1; key <= manager.systemCount; ++key) {
                const ParticleSystem& system = *findSystem(manager, key);
                system.particles.forEach([&](const Particle& particle) {
                    if (!particle.alive) {
                        return;
                    }
                    ++particleSteps;
                    ASSERT_FALSE(world.solidAt(particle.position))
                        << "update " << update << ", " << particleSystemKind(system) << " system "
                        << key << " particle " << particle.key << " at " << particle.position.x
                        << " " << particle.position.y << " " << particle.position.z;
                });
                if (::testing::Test::HasFatalFailure()) {
                    return;
                }
            }
        }
        EXPECT_GT(sparksThrown, UPDATES / SPARK_INTERVAL / 2);
        // The fountains and bouncers never die: every one of their particles flew all along.
        EXPECT_GT(particleSteps,
                  static_cast<long>(UPDATES) *
                      (FOUNTAINS * FOUNTAIN_PARTICLE_COUNT / 2 + BOUNCERS * BOUNCE_PARTICLE_COUNT));
    }
}
