// Particles and bullets in compiled levels, whose leaves are many and small and whose solids lie
// behind every wall: bouncers, fountains and bursts of sparks thrown at the walls keep flying for
// thousands of updates and never reach a solid leaf, and a bullet's target search picks the
// same polygon as the plain search over every leaf. Run on a small map of the compiler's tests
// and on every shared level beside the checkout (each skipped when absent).
#include "EffectsWorld.h"

#include "collision/Collision.h"
#include "effects/Bullets.h"
#include "effects/ParticleTypes.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "support/GlTest.h"
#include "support/RandomPoint.h"

#include <GL/glu.h>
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

namespace {

// What the target search must find: the plain search, every visible leaf by id and every one of
// its polygons with the full view test.
struct Target {
    bool found = false;
    int leaf = 0;
    int polygon = 0;
    Vector hitPoint;
};

Target plainSearch(const std::vector<BspNode*>& leavesById, const Camera& shooter) {
    Target target;
    float best = TARGET_SEARCH_START;
    const Vector position = shooter.position;
    const Vector farPoint = position - shooter.zAxis() * TARGET_SEARCH_LENGTH;
    for (int id = 1; id <= static_cast<int>(leavesById.size()); ++id) {
        const BspNode& leaf = *leavesById[static_cast<size_t>(id - 1)];
        if (!leaf.visible) {
            continue;
        }
        for (int k = 0; k < leaf.polygonCount(); ++k) {
            const Polygon& polygon = leaf.polygons[static_cast<size_t>(k)];
            const Plane plane{polygon.vertices[0].normal, polygon.vertices[0].position};
            if (classifyPoint(position, plane) != Side::Front) {
                continue;
            }
            const Vector x = linePlaneIntersection(position, farPoint, plane);
            if (!isInView(shooter, x) ||
                !pointInTriangle(x, polygon.vertices[0].position, polygon.vertices[1].position,
                                 polygon.vertices[2].position)) {
                continue;
            }
            const float distance = (x - position).length();
            if (distance < best) {
                best = distance;
                target = {true, id, k, x};
            }
        }
    }
    return target;
}

using BulletSearch = GlTest;

constexpr int SHOTS = 60;

} // namespace

// Shots from open air in random directions, with a random half of the leaves marked visible:
// the search through the leaf list and the one through the frame's list of visible leaves both
// find the plain search's polygon and hit point, bit for bit, or nothing when it finds nothing.
TEST_F(BulletSearch, FindsThePlainSearchsTargetThroughTheLeafListAndTheVisibleLeaves) {
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 16.0 / 9.0, 0.8, 4000.0);
    glMatrixMode(GL_MODELVIEW);
    const NamedTextures textures;
    for (const std::string& path : levelPaths()) {
        SCOPED_TRACE(path);
        const CompiledWorld world(path);
        ASSERT_TRUE(world.loaded());
        const BspTree& tree = world.map.world.tree;
        const std::vector<BspNode*>& leavesById = tree.leavesById;
        ASSERT_EQ(leavesById.size(), static_cast<size_t>(tree.leafCount));
        const std::vector<const Polygon*> triangles = world.triangles();
        std::mt19937 random(5);
        std::uniform_real_distribution<float> away(1.0f, 200.0f);
        std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
        std::bernoulli_distribution marked(0.5);
        BulletState throughList;
        BulletState throughVisible;
        ParticleManager particles;
        int found = 0;
        for (int shot = 0; shot < SHOTS;) {
            const WallPoint wall = randomWallPoint(triangles, random);
            Camera shooter;
            shooter.position = wall.point + wall.normal * away(random);
            if (world.solidAt(shooter.position)) {
                continue;
            }
            ++shot;
            shooter.orientation.fromEuler(angle(random) / 4.0f, angle(random), 0.0f);
            shooter.applyView();
            std::vector<int> visibleLeaves;
            for (int id = 1; id <= tree.leafCount; ++id) {
                BspNode& leaf = *leavesById[static_cast<size_t>(id - 1)];
                leaf.visible = marked(random);
                if (leaf.visible) {
                    visibleLeaves.push_back(id);
                }
            }
            const Target expected = plainSearch(leavesById, shooter);
            found += expected.found ? 1 : 0;

            const BulletFrame frames[] = {{world.tree(), shooter, false, true},
                                          {world.tree(), shooter, false, true, &visibleLeaves}};
            BulletState* states[] = {&throughList, &throughVisible};
            for (int way = 0; way < 2; ++way) {
                SCOPED_TRACE(way == 0 ? "through the leaf list" : "through the visible leaves");
                BulletState& state = *states[way];
                // A bullet that does not move: the update searches and nothing else happens.
                fireBullet(state, 0, shooter);
                setBulletFrameTime(state, 0.0f);
                updateBullets(state, frames[way], particles, textures.table);
                const Bullet& bullet = state.bullets[0];
                ASSERT_EQ(bullet.searching, !expected.found) << "shot " << shot;
                if (expected.found) {
                    EXPECT_EQ(bullet.targetLeaf, expected.leaf) << "shot " << shot;
                    EXPECT_EQ(bullet.target, leavesById[static_cast<size_t>(expected.leaf - 1)]);
                    EXPECT_EQ(bullet.targetPolygon, expected.polygon) << "shot " << shot;
                    EXPECT_EQ(bullet.hitPoint.x, expected.hitPoint.x);
                    EXPECT_EQ(bullet.hitPoint.y, expected.hitPoint.y);
                    EXPECT_EQ(bullet.hitPoint.z, expected.hitPoint.z);
                }
                state.bullets[0].active = false;
            }
        }
        // Most shots from open air meet a wall within the view.
        EXPECT_GT(found, SHOTS / 2);
    }
}
