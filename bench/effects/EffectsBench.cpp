// The per-frame cost of what moves in the level besides the camera's view: the camera sphere's
// collide-and-slide, the three start-up particle systems, ten bullets in flight, and the three
// together as one frame runs them. Bullets read the view from OpenGL, so the frame benchmarks
// run in a small software context.
#include "collision/Collision.h"
#include "effects/Bullets.h"
#include "effects/ParticleTypes.h"
#include "platform/osmesa/OsMesaContext.h"
#include "render/Texture.h"
#include "world/Level.h"
#include "world/World.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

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

} // namespace
