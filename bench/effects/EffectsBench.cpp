// The per-frame cost of what moves in the level besides the camera's view: the camera sphere's
// collide-and-slide, the three start-up particle systems, ten bullets in flight, and the three
// together as one frame runs them. Bullets read the view from OpenGL, so the frame benchmarks
// run in a small software context. In e3m4.map (from ../shared/levels, skipped when absent) the
// camera's step through the collision tree and particles bouncing among its small leaves.
#include "collision/Collision.h"
#include "collision/CollisionTree.h"
#include "effects/Bullets.h"
#include "effects/ParticleTypes.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "platform/osmesa/OsMesaContext.h"
#include "render/Texture.h"
#include "support/RandomPoint.h"
#include "world/Level.h"
#include "world/World.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int BULLETS_IN_FLIGHT = 10;
constexpr float FRAME_SECONDS = 0.01f;

struct Scene {
    Vertex vertices[LEVEL_VERTEX_COUNT];
    Polygon polygons[LEVEL_POLYGON_COUNT];
    World world;
    Texture textures[TEXTURE_COUNT];
    OsMesaContext gl;
    BulletState bullets;
    ParticleManager particles;
    Camera camera;

    Scene() {
        const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
        buildLevel(polygons, textureNames, vertices);
        buildWorld(world, polygons, LEVEL_POLYGON_COUNT);
        std::memset(textures, 0, sizeof(textures));
        gl.create(64, 64);
        glMatrixMode(GL_PROJECTION);
        gluPerspective(45.0, 1.0, 0.8, 500.0);
        glMatrixMode(GL_MODELVIEW);
        camera.reset();
        camera.position = {0, 0, 40};
        camera.applyView();
        std::srand(1);
        buildBulletMeshes(bullets, textures);
        setFlashSizes(bullets);
        createStartUpSystems(particles, textures);
    }
    ~Scene() { releaseBullets(bullets); }

    LevelTree tree() const { return {*world.root, world.tree}; }

    void markVisible() {
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            findLeafNode(world.tree, id)->visible = true;
        }
    }

    // Fires the first ten bullets, fanned across the view.
    void fireTen() {
        for (int i = 0; i < BULLETS_IN_FLIGHT; ++i) {
            Camera shooter = camera;
            shooter.orientation.fromEuler(0.0f, (float(i) - 4.5f) * 0.05f, 0.0f);
            fireBullet(bullets, i, shooter);
        }
        setBulletFrameTime(bullets, FRAME_SECONDS);
    }

    // One frame of the bullets; slow ones stay in flight for thousands of frames.
    void bulletFrame(bool slow) {
        markVisible();
        updateBullets(bullets, BulletFrame{tree(), camera, slow, true}, particles, textures);
    }
};

// Slow bullets cross the room in thousands of frames; before they get there they are fired
// again (outside the timing), so the timed frames are flight frames with the rare search.
constexpr int REFIRE_FRAMES = 500;

void BM_CollisionFreeStep(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        Vector position{0.3f, 0, -0.3f};
        collideCameraStep(scene.polygons, LEVEL_POLYGON_COUNT, {0, 0, 0}, position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_CollisionFreeStep);

void BM_CollisionSlideIntoCorner(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        Vector position{-80.5f, -10.5f, -60.5f};
        collideCameraStep(scene.polygons, LEVEL_POLYGON_COUNT, {-78.5f, -8.5f, -58.5f}, position);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_CollisionSlideIntoCorner);

void BM_StartUpParticleSystems(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        updateParticleLeaves(scene.particles, scene.tree());
    }
    state.counters["particles"] = FOUNTAIN_PARTICLE_COUNT + 2 * BOUNCE_PARTICLE_COUNT;
}
BENCHMARK(BM_StartUpParticleSystems)->Unit(benchmark::kMicrosecond);

void BM_BulletTargetSearch(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.fireTen();
        state.ResumeTiming();
        // Every bullet searches the seven leaves for its wall in its first update.
        scene.bulletFrame(true);
    }
    state.counters["bullets"] = BULLETS_IN_FLIGHT;
}
BENCHMARK(BM_BulletTargetSearch)->Unit(benchmark::kMicrosecond);

void BM_TenBulletsInFlight(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % REFIRE_FRAMES == 0) {
            state.PauseTiming();
            scene.fireTen();
            scene.bulletFrame(true);
            state.ResumeTiming();
        }
        scene.bulletFrame(true);
    }
}
BENCHMARK(BM_TenBulletsInFlight)->Unit(benchmark::kMicrosecond);

// One frame's share: the camera's step (sliding along a corner), ten bullets in flight, then
// the particle step with the three start-up systems.
void BM_EffectsFrame(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        if (frame % REFIRE_FRAMES == 0) {
            state.PauseTiming();
            scene.fireTen();
            scene.bulletFrame(true);
            state.ResumeTiming();
        }
        Vector position{-80.5f, -10.5f, -60.5f + 0.1f * float(frame % 2)};
        collideCameraStep(scene.polygons, LEVEL_POLYGON_COUNT, {-78.5f, -8.5f, -58.5f}, position);
        scene.bulletFrame(true);
        updateParticleLeaves(scene.particles, scene.tree());
        ++frame;
    }
    state.counters["systems"] = scene.particles.systemCount;
}
BENCHMARK(BM_EffectsFrame)->Unit(benchmark::kMicrosecond);

// ---- e3m4.map ----

// The compiled level, its triangles in the order the program collects them and the tree over
// them; compiled once for every benchmark that needs it.
struct CompiledScene {
    CompiledLevel level;
    MapWorld map;
    std::vector<Polygon> triangles;
    CollisionTree tree;

    LevelTree levelTree() const { return {*map.world.root, map.world.tree}; }
};

const CompiledScene* e3m4() {
    static const std::unique_ptr<CompiledScene> scene = [] {
        const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/e3m4.map";
        auto compiled = std::make_unique<CompiledScene>();
        std::vector<MapMessage> messages;
        if (!std::filesystem::exists(path) || !compileMapFile(path, compiled->level, messages)) {
            return std::unique_ptr<CompiledScene>();
        }
        buildMapWorld(compiled->level, compiled->map);
        compiled->map.world.tree.leafList.forEach([&](const NodeRef& ref) {
            compiled->triangles.insert(compiled->triangles.end(), ref.node->polygons.begin(),
                                       ref.node->polygons.end());
        });
        buildCollisionTree(compiled->tree, compiled->triangles);
        return compiled;
    }();
    return scene.get();
}

// A point in front of a random triangle and its unit normal.
struct WallPoint {
    Vector point;
    Vector normal;
};

WallPoint randomWallPoint(const std::vector<Polygon>& triangles, std::mt19937& random) {
    std::uniform_int_distribution<size_t> pick(0, triangles.size() - 1);
    const Polygon& polygon = triangles[pick(random)];
    return {randomPointOn(polygon, random), normalized(polygon.faceNormal())};
}

// A frame's step at 90 units per second (1.5 units at 60 frames a second) from a point 1.5
// units in front of a random face, into it, along it or away: the near triangles the tree finds
// and the collide-and-slide over them, as the camera's step of a frame runs them.
void BM_LevelCollisionStep(benchmark::State& state) {
    const CompiledScene* scene = e3m4();
    if (!scene) {
        state.SkipWithError("e3m4.map is not in ../shared/levels");
        return;
    }
    constexpr int STEPS = 1024;
    std::mt19937 random(2);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    std::vector<Vector> from;
    std::vector<Vector> to;
    for (int i = 0; i < STEPS; ++i) {
        const WallPoint wall = randomWallPoint(scene->triangles, random);
        const Vector direction =
            normalized(Vector{signedUnit(random), signedUnit(random), signedUnit(random)});
        from.push_back(wall.point + wall.normal * 1.5f);
        to.push_back(from.back() + direction * 1.5f);
    }
    NearPolygons near;
    size_t step = 0;
    size_t tested = 0;
    for (auto _ : state) {
        const size_t i = step++ % STEPS;
        const std::vector<Polygon>& candidates = polygonsNear(scene->tree, from[i], to[i], near);
        Vector position = to[i];
        collideCameraStep(candidates.data(), static_cast<int>(candidates.size()), from[i], position,
                          true);
        benchmark::DoNotOptimize(position);
        tested += candidates.size();
    }
    state.counters["triangles"] = static_cast<double>(scene->triangles.size());
    state.counters["tested"] = static_cast<double>(tested) / static_cast<double>(step);
}
BENCHMARK(BM_LevelCollisionStep);

// A fountain and two bouncers in front of each of four random faces: an update of their 480
// particles among the level's leaves.
void BM_LevelParticles(benchmark::State& state) {
    const CompiledScene* scene = e3m4();
    if (!scene) {
        state.SkipWithError("e3m4.map is not in ../shared/levels");
        return;
    }
    std::mt19937 random(3);
    std::srand(3);
    Texture textures[TEXTURE_COUNT];
    std::memset(textures, 0, sizeof(textures));
    ParticleManager particles;
    for (int placed = 0; placed < 4;) {
        const WallPoint wall = randomWallPoint(scene->triangles, random);
        const Vector point = wall.point + wall.normal * 2.0f;
        const int leaf = findLeaf(point, *scene->map.world.root);
        if (scene->level.leaves[static_cast<size_t>(leaf - 1)].solid) {
            continue;
        }
        createFountain(particles, textures, point);
        createBouncer(particles, textures, point + wall.normal);
        createBouncer(particles, textures, point + wall.normal * 2.0f);
        ++placed;
    }
    for (auto _ : state) {
        updateParticleLeaves(particles, scene->levelTree());
    }
    state.counters["particles"] = 4 * (FOUNTAIN_PARTICLE_COUNT + 2 * BOUNCE_PARTICLE_COUNT);
}
BENCHMARK(BM_LevelParticles)->Unit(benchmark::kMicrosecond);

} // namespace
