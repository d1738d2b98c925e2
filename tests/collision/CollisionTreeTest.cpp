// The collision tree hands a step only the triangles near it; collide-and-slide over those must
// end exactly where it ends over every triangle of the level, in as many passes. Shown on the
// built-in level's polygons by a restless walk and random steps into its walls and corners, and
// on compiled levels by random sweeps against their faces.
#include "collision/CollisionTree.h"
#include "collision/Collision.h"
#include "collision/RestlessWalk.h"

#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "objects/Object.h"
#include "support/RandomPoint.h"
#include "world/BuiltInLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

struct StepResult {
    Vector position;
    int passes = 0;
};

StepResult slide(const Polygon* polygons, int count, Vector from, Vector to, bool sweptEdges) {
    CollisionPacket packet;
    packet.sourcePoint = from;
    packet.velocity = to - from;
    packet.sweptEdges = sweptEdges;
    StepResult result;
    result.passes = collideAndSlide(polygons, count, to, packet);
    result.position = to;
    return result;
}

bool sameBits(Vector a, Vector b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

struct Sweep {
    Vector from;
    Vector to;
};

// Runs every step against all the triangles and against the tree's near ones and counts what
// the steps met.
class SweepComparison {
public:
    // Edges met as the built-in level meets them, or swept as a level file's are.
    SweepComparison(const std::vector<Polygon>& polygons, bool sweptEdges)
        : all(polygons), sweptEdges(sweptEdges) {
        buildCollisionTree(tree, polygons);
    }

    StepResult overAll(const Sweep& sweep) const {
        return slide(all.data(), static_cast<int>(all.size()), sweep.from, sweep.to, sweptEdges);
    }

    // The end of the step over all triangles, after checking the near ones give the same.
    Vector step(Vector from, Vector to) {
        const Sweep sweep{from, to};
        const StepResult everything = overAll(sweep);
        check(sweep, everything);
        return everything.position;
    }

    // The same for steps that do not follow each other; the slides over every triangle of a big
    // level share the machine's cores.
    void sweepAll(const std::vector<Sweep>& sweeps) {
        std::vector<StepResult> results(sweeps.size());
        const size_t threadCount = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = t; i < sweeps.size(); i += threadCount) {
                    results[i] = overAll(sweeps[i]);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (size_t i = 0; i < sweeps.size(); ++i) {
            check(sweeps[i], results[i]);
        }
    }

    std::vector<Polygon> all;
    bool sweptEdges;
    CollisionTree tree;
    NearPolygons near;
    int steps = 0;
    int slid = 0;
    int cornered = 0;
    int mismatches = 0;
    size_t mostCandidates = 0;

private:
    void check(const Sweep& sweep, const StepResult& everything) {
        const std::vector<Polygon>& candidates = polygonsNear(tree, sweep.from, sweep.to, near);
        const StepResult nearOnly = slide(candidates.data(), static_cast<int>(candidates.size()),
                                          sweep.from, sweep.to, sweptEdges);
        ++steps;
        slid += everything.passes > 1 ? 1 : 0;
        cornered += everything.passes > 2 ? 1 : 0;
        mostCandidates = std::max(mostCandidates, candidates.size());
        if (sameBits(everything.position, nearOnly.position) &&
            everything.passes == nearOnly.passes) {
            return;
        }
        ++mismatches;
        ADD_FAILURE() << "step " << steps << " from (" << sweep.from.x << ", " << sweep.from.y
                      << ", " << sweep.from.z << ") to (" << sweep.to.x << ", " << sweep.to.y
                      << ", " << sweep.to.z << "): " << everything.passes << " passes over all, "
                      << nearOnly.passes << " over the near ones";
    }
};

std::vector<Polygon> builtInPolygons() {
    const BuiltInLevel level;
    return {level.polygons, level.polygons + LEVEL_POLYGON_COUNT};
}

// A compiled level's triangles as the program collides with them: leaf by leaf in id order,
// then the clip brushes'.
std::vector<Polygon> compiledPolygons(const std::string& path) {
    CompiledLevel level;
    std::vector<MapMessage> messages;
    if (!compileMapFile(path, level, messages)) {
        ADD_FAILURE() << path << " does not compile";
        return {};
    }
    MapWorld map;
    buildMapWorld(level, map);
    return map.collision;
}

// Steps that start in front of a random triangle, at most a few units off it, of up to a fast
// frame's length (90 units per second over a tenth of a second), half of them turned into the
// triangle's plane: many hit it, its neighbours at edges and corners, or slide along them.
std::vector<Sweep> randomSweeps(const std::vector<Polygon>& polygons, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, polygons.size() - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    std::vector<Sweep> sweeps;
    for (int i = 0; i < count; ++i) {
        const Polygon& polygon = polygons[pick(random)];
        const Vector onTriangle = randomPointOn(polygon, random);
        const Vector normal = normalized(polygon.faceNormal());
        const Vector from = onTriangle + normal * (0.5f + 3.0f * unit(random));
        Vector direction =
            normalized(Vector{signedUnit(random), signedUnit(random), signedUnit(random)});
        if (i % 2 == 0 && dotProduct(direction, normal) > 0.0f) {
            direction = direction - normal * (2.0f * dotProduct(direction, normal));
        }
        sweeps.push_back({from, from + direction * (9.0f * unit(random))});
    }
    return sweeps;
}

} // namespace

TEST(CollisionTree, TheBoxQueryFindsExactlyTheTrianglesWhoseBoxesOverlapInTheirOrder) {
    const std::vector<Polygon> polygons = builtInPolygons();
    CollisionTree tree;
    buildCollisionTree(tree, polygons);
    ASSERT_EQ(tree.polygons.size(), polygons.size());

    Vector sceneMin, sceneMax;
    computeSceneBox(polygons.data(), LEVEL_POLYGON_COUNT, sceneMin, sceneMax);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<int> found;
    for (int query = 0; query < 2000; ++query) {
        const Vector extent = sceneMax - sceneMin;
        const Vector centre{sceneMin.x + extent.x * unit(random),
                            sceneMin.y + extent.y * unit(random),
                            sceneMin.z + extent.z * unit(random)};
        const float half = 20.0f * unit(random) * unit(random);
        const Vector corner{half, half, half};
        collectBoxOverlaps(tree, centre - corner, centre + corner, found);

        std::vector<int> expected;
        for (int i = 0; i < LEVEL_POLYGON_COUNT; ++i) {
            Vector mins, maxs;
            computeSceneBox(&polygons[static_cast<size_t>(i)], 1, mins, maxs);
            if (centre.x + half >= mins.x && centre.x - half <= maxs.x &&
                centre.y + half >= mins.y && centre.y - half <= maxs.y &&
                centre.z + half >= mins.z && centre.z - half <= maxs.z) {
                expected.push_back(i);
            }
        }
        ASSERT_EQ(found, expected) << "query " << query;
    }
}

TEST(CollisionTree, AnEmptyTreeFindsNothing) {
    CollisionTree tree;
    buildCollisionTree(tree, {});
    NearPolygons near;
    EXPECT_TRUE(polygonsNear(tree, {0, 0, 0}, {1, 0, 0}, near).empty());
}

TEST(CollisionTree, TheBuiltInLevelsWalkAndRandomStepsEndAsOverEveryPolygon) {
    SweepComparison comparison(builtInPolygons(), false);

    Camera camera;
    camera.reset();
    std::mt19937 random(16);
    for (int frame = 0; frame < 20000 && comparison.mismatches < 5; ++frame) {
        steerRestlessly(camera, frame, random);
        const Vector before = camera.position;
        camera.update();
        camera.position = comparison.step(before, camera.position);
    }
    comparison.sweepAll(randomSweeps(comparison.all, 20000, 3));

    EXPECT_EQ(comparison.mismatches, 0);
    // Walls, edges and corners were met, not just open space.
    EXPECT_GT(comparison.slid, 5000);
    EXPECT_GT(comparison.cornered, 200);
}

TEST(CollisionTree, RandomSweepsThroughLevelFilesEndAsOverEveryTriangle) {
    struct Case {
        std::string path;
        int sweeps;
    };
    std::vector<Case> cases{{std::string(SANDREL_TEST_MAPS) + "/two_rooms.map", 5000}};
    const std::string e3m4 = std::string(SANDREL_SHARED_LEVELS) + "/e3m4.map";
    if (std::filesystem::exists(e3m4)) {
        cases.push_back({e3m4, 1000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SweepComparison comparison(compiledPolygons(c.path), true);
        ASSERT_FALSE(comparison.all.empty());
        comparison.sweepAll(randomSweeps(comparison.all, c.sweeps, 7));

        EXPECT_EQ(comparison.mismatches, 0);
        EXPECT_GT(comparison.slid, c.sweeps / 5);
        EXPECT_GT(comparison.cornered, c.sweeps / 100);
        if (comparison.all.size() > 10000) {
            // In a big level a step meets a tiny part of it.
            EXPECT_LT(comparison.mostCandidates, comparison.all.size() / 20);
        }
    }
}
