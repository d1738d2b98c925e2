// frame_bench: what one frame costs, stage by stage and as a whole, on the built-in level, on the
// build's own rooms.map and on e3m4.map from the shared levels when they are present (with
// LibreQuake's texture archives where they are there too).
//
// CPU stages (on the 1280 x 720 program, from every pose): findLeaf, updateFrustum,
// markVisibleLeaves, the camera's collide-and-slide (the program's own collideCamera), the
// bullets (idle, ten in flight, ten searching for their targets), the particle systems and, on
// the built-in level, rideSplines.
//
// Whole frames (every pose, 1280 x 720, and 1920 x 1080 on the built-in level): the engine's
// frame, the replay of the same frame from a display list and the fill limit, run in turn in
// every iteration so that the three see the same machine; the counters give their medians and
// the two ratios. The same run counts the heap allocations of the engine's frames.
//
// Light styles (level files, their first pose): the frame with the styles animating and held
// steady.
//
// Benchmark names: Stage/<stage>/<level>/<pose>, Frame/<level>/<size>/<pose>,
// Allocations/<level>/<situation>, Styles/<level>/<animated|steady>/<pose>.
#include "AllocationCounter.h"
#include "BenchProgram.h"
#include "FrameLimits.h"
#include "app/Lifecycle.h"
#include "collision/Collision.h"
#include "effects/Bullets.h"
#include "render/Frustum.h"
#include "render/Visibility.h"
#include "splines/SplineCamera.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Size {
    int width;
    int height;
};

constexpr Size SIZES[] = {{1280, 720}, {1920, 1080}};
constexpr Size CPU_SIZE = SIZES[0];

// A level the benchmarks run on: the built-in level, or a level file.
struct BenchLevel {
    std::string name;
    std::optional<std::string> map;
    // Its --textures folders.
    std::vector<std::string> textureFolders = {};
};

// Poses per level file: its start and points of its open space.
constexpr int LEVEL_POSE_COUNT = 8;

// Frames run at a pose before anything is measured, so the particle systems are in flight.
constexpr int WARM_UP_FRAMES = 30;

// One started program at a time; a benchmark for another level or size replaces it.
BenchProgram& programAt(const BenchLevel& level, Size size) {
    static std::unique_ptr<BenchProgram> current;
    static std::string currentLevel;
    static Size currentSize{0, 0};
    if (!current || currentLevel != level.name || currentSize.width != size.width ||
        currentSize.height != size.height) {
        current.reset();
        current = std::make_unique<BenchProgram>(size.width, size.height, level.map);
        current->program->textureFolders = level.textureFolders;
        currentLevel = level.name;
        currentSize = size;
        if (!current->start()) {
            std::fprintf(stderr, "frame_bench: start-up failed on %s (textures missing?)\n",
                         level.name.c_str());
            std::exit(2);
        }
    }
    return *current;
}

// The program at the pose, with the view loaded, the frustum, the camera's leaf and the visible
// leaves of this frame (marked, and their ids in visibleLeaves) worked out as renderFrame does
// before it draws.
BenchProgram& preparedAt(const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = programAt(benchLevel, CPU_SIZE);
    bench.setPose(pose);
    Program& program = *bench.program;
    Camera& camera = bench.camera();
    camera.applyView();
    program.currentLeaf = findLeaf(camera.position, *program.world.root);
    updateFrustum(program.frustum);
    // The walk only sets marks, and the drawer that clears them has not run since the last pose.
    program.world.tree.leafList.forEach([](const NodeRef& ref) { ref.node->visible = false; });
    markVisibleLeaves(program.world.tree, program.currentLeaf, camera, program.frustum,
                      &program.visibleLeaves);
    return bench;
}

// CPU time of the calling thread (the one that runs the engine and submits to GL), in ms.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void frameLimits(benchmark::State& state, const BenchLevel& level, Size size, const Pose& pose) {
    BenchProgram& bench = programAt(level, size);
    bench.setPose(pose);
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        bench.frame();
    }
    FrameCapture capture;
    capture.capture(bench);
    const std::vector<std::uint8_t> captured = bench.platform->headlessWindow.context().pixels();
    capture.replay();
    const std::vector<std::uint8_t>& replayed = bench.platform->headlessWindow.context().pixels();
    long differing = 0;
    for (std::size_t i = 0; i < captured.size(); ++i) {
        differing += captured[i] != replayed[i];
    }
    state.counters["replay_diff_bytes"] = double(differing);
    const FillFrame fill(bench);

    std::vector<double> engine;
    std::vector<double> replay;
    std::vector<double> fillTimes;
    std::vector<double> engineThread;
    std::vector<double> replayThread;
    std::vector<double> replayRatios;
    std::vector<double> fillRatios;
    long allocations = 0;
    double engineMs = 0.0;
    double replayMs = 0.0;
    double fillMs = 0.0;
    const auto runEngine = [&] {
        const auto start = std::chrono::steady_clock::now();
        const double thread = threadMilliseconds();
        startCountingAllocations();
        bench.frame();
        allocations += stopCountingAllocations();
        engineThread.push_back(threadMilliseconds() - thread);
        engineMs = millisecondsSince(start);
    };
    const auto runReplay = [&] {
        const auto start = std::chrono::steady_clock::now();
        const double thread = threadMilliseconds();
        capture.replay();
        replayThread.push_back(threadMilliseconds() - thread);
        replayMs = millisecondsSince(start);
    };
    const auto runFill = [&] {
        const auto start = std::chrono::steady_clock::now();
        fill.draw();
        fillMs = millisecondsSince(start);
    };
    // The three take turns going first, so that none of them always follows the same one.
    int turn = 0;
    for (auto _ : state) {
        switch (turn++ % 3) {
        case 0:
            runEngine();
            runReplay();
            runFill();
            break;
        case 1:
            runReplay();
            runFill();
            runEngine();
            break;
        default:
            runFill();
            runEngine();
            runReplay();
            break;
        }
        engine.push_back(engineMs);
        replay.push_back(replayMs);
        fillTimes.push_back(fillMs);
        // Ratios of runs a few milliseconds apart see the same load on a shared machine.
        replayRatios.push_back(engineMs / replayMs);
        fillRatios.push_back(engineMs / fillMs);
        state.SetIterationTime(engineMs / 1000.0);
    }
    const int n = static_cast<int>(engine.size());
    state.counters["engine_ms"] = median(engine.data(), n);
    state.counters["replay_ms"] = median(replay.data(), n);
    state.counters["fill_ms"] = median(fillTimes.data(), n);
    // The medians of the iterations' own ratios.
    state.counters["engine/replay"] = median(replayRatios.data(), n);
    state.counters["engine/fill"] = median(fillRatios.data(), n);
    state.counters["allocs/frame"] = n > 0 ? double(allocations) / n : 0.0;
    // The main thread's own work (engine, GL submission, the present's copy), without the
    // rasteriser's threads.
    state.counters["engine_thread_ms"] = median(engineThread.data(), n);
    state.counters["replay_thread_ms"] = median(replayThread.data(), n);
    state.counters["leaves"] = static_cast<double>(bench.program->visibleLeaves.size());
}

// The engine's frame on the CPU only: renderFrame compiled into a display list that is never
// called, so every command is taken but nothing is drawn.
void frameSubmission(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = programAt(benchLevel, CPU_SIZE);
    bench.setPose(pose);
    const GLuint list = glGenLists(1);
    for (auto _ : state) {
        glNewList(list, GL_COMPILE);
        renderFrame(*bench.program);
        glEndList();
    }
    glDeleteLists(list, 1);
    // Compiling leaves the visible flags the drawer would have cleared.
    for (int id = 1; id <= bench.program->world.tree.leafCount; ++id) {
        findLeafNode(bench.program->world.tree, id)->visible = false;
    }
}

void stageFindLeaf(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    const Vector position = bench.camera().position;
    for (auto _ : state) {
        benchmark::DoNotOptimize(findLeaf(position, *bench.program->world.root));
    }
}

void stageUpdateFrustum(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    for (auto _ : state) {
        updateFrustum(bench.program->frustum);
        benchmark::ClobberMemory();
    }
}

void stageMarkVisibleLeaves(benchmark::State& state, const BenchLevel& benchLevel,
                            const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    // With the list of marked leaves, as the frame takes it.
    for (auto _ : state) {
        markVisibleLeaves(program.world.tree, program.currentLeaf, bench.camera(), program.frustum,
                          &program.visibleLeaves);
        benchmark::ClobberMemory();
    }
    int visible = 0;
    for (int id = 1; id <= program.world.tree.leafCount; ++id) {
        BspNode* leaf = findLeafNode(program.world.tree, id);
        visible += leaf->visible ? 1 : 0;
        leaf->visible = false;
    }
    state.counters["leaves"] = visible;
}

// One frame's step at the fastest walking speed (90 units per second) straight ahead, through
// the program's own collision step.
void stageCollision(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    Camera& camera = bench.camera();
    const Camera start = camera;
    const Vector step = camera.zAxis() * (-90.0f * BENCH_FRAME_SECONDS);
    program.previousCamera = start;
    for (auto _ : state) {
        camera.position = start.position + step;
        collideCamera(program);
        benchmark::DoNotOptimize(camera.position);
    }
    camera = start;
}

// The bullets see the frame's visible leaves, as renderFrame hands them over.
BulletFrame bulletFrame(const Program& program, const LevelTree& level, const Camera& camera,
                        bool slowBullets) {
    return {level, camera, slowBullets, true, &program.visibleLeaves};
}

void stageBulletsIdle(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    const LevelTree level{*program.world.root, program.world.tree};
    const BulletFrame frame = bulletFrame(program, level, bench.camera(), false);
    for (auto _ : state) {
        updateBullets(*program.bullets, frame, program.particleManager, program.textures.get());
    }
}

constexpr int FAN_BULLETS = 10;

// Removes the particle systems keyed after the first count ones. The bullets stage lays sparks
// wherever its bullets land (on a small level, thousands of them over its iterations) and never
// ages them: left in place, they would weigh on every stage measured after it.
void dropSystemsFrom(ParticleManager& manager, int count) {
    while (manager.systemCount > count) {
        ParticleSystem* system = manager.systems.find(manager.systemCount);
        manager.systems.removeKey(manager.systemCount);
        delete system;
        manager.systemCount -= 1;
    }
}

// Fires ten bullets from the camera, fanned across its view, into the first ten slots.
void fireFan(Program& program, const Camera& camera) {
    for (int i = 0; i < FAN_BULLETS; ++i) {
        Camera shooter = camera;
        Quaternion turn;
        turn.fromEuler(0.0f, (float(i) - 4.5f) * 0.05f, 0.0f);
        shooter.orientation.preMultiply(turn);
        fireBullet(*program.bullets, i, shooter);
    }
    setBulletFrameTime(*program.bullets, BENCH_FRAME_SECONDS);
}

// Ten slow bullets fanned across the view: each searches its target in its first update and
// then flies; they are fired again (untimed) every few hundred frames, long before they land.
void stageBulletsInFlight(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    constexpr int REFIRE_FRAMES = 200;
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    const LevelTree level{*program.world.root, program.world.tree};
    const BulletFrame frame = bulletFrame(program, level, bench.camera(), true);
    const int systemsBefore = program.particleManager.systemCount;
    int frames = 0;
    for (auto _ : state) {
        if (frames++ % REFIRE_FRAMES == 0) {
            state.PauseTiming();
            fireFan(program, bench.camera());
            state.ResumeTiming();
        }
        updateBullets(*program.bullets, frame, program.particleManager, program.textures.get());
    }
    for (Bullet& bullet : program.bullets->bullets) {
        bullet.active = false;
    }
    dropSystemsFrom(program.particleManager, systemsBefore);
}

// The target search alone: the same ten bullets fired again before every update, so each update
// searches for all ten (a burst of fire's worst frame).
void stageBulletsSearching(benchmark::State& state, const BenchLevel& benchLevel,
                           const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    const LevelTree level{*program.world.root, program.world.tree};
    const BulletFrame frame = bulletFrame(program, level, bench.camera(), true);
    const int systemsBefore = program.particleManager.systemCount;
    for (auto _ : state) {
        fireFan(program, bench.camera());
        updateBullets(*program.bullets, frame, program.particleManager, program.textures.get());
    }
    for (Bullet& bullet : program.bullets->bullets) {
        bullet.active = false;
    }
    dropSystemsFrom(program.particleManager, systemsBefore);
}

void stageParticles(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    const LevelTree level{*program.world.root, program.world.tree};
    for (auto _ : state) {
        updateParticleLeaves(program.particleManager, level);
    }
}

// What drawing the particles costs the main thread: the leaves the drawer visits noted as the
// frame notes them (the visible ones and those holding live particles), and drawParticlesInLeaf
// for each (every call walks every system's particles for those in that leaf), with the GL
// commands taken but not waited for; the rasteriser's work is left out (glFinish outside the
// timing).
void stageParticleDrawing(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    // A frame's particle step puts every live particle in its leaf before the drawing; a system
    // that has not stepped since it was made holds its particles in no leaf (id 0).
    updateParticleLeaves(program.particleManager, {*program.world.root, program.world.tree});
    for (auto _ : state) {
        noteDrawnLeaves(program);
        for (const int id : program.drawnLeaves) {
            drawParticlesInLeaf(program.particleManager, id);
        }
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["leaves"] = static_cast<double>(program.drawnLeaves.size());
}

// The spline camera over a whole run of the default tour, a 120th of a second per frame.
void stageRideSplines(benchmark::State& state, const BenchLevel& benchLevel, const Pose& pose) {
    BenchProgram& bench = preparedAt(benchLevel, pose);
    Program& program = *bench.program;
    Camera camera = bench.camera();
    float elapsed = 0.0f;
    for (auto _ : state) {
        rideSplines(program.splines, CameraMode::Spline, elapsed, program.lights[0].position,
                    camera);
        elapsed += 1000.0f * BENCH_FRAME_SECONDS;
        benchmark::DoNotOptimize(camera.position);
    }
}

// Heap allocations (operator new, every thread) of whole frames in three steady situations: the
// free camera standing still, the spline camera riding the default tour, and a burst of fire
// (a shot every twelfth frame, a tenth of a second at 120 frames per second) with its sparks,
// decals and flashes. Reported per frame.
void frameAllocations(benchmark::State& state, const BenchLevel& level, const Pose& pose,
                      int situation) {
    constexpr int SHOT_SPACING_FRAMES = 12;
    constexpr int ALLOCATION_WARM_UP_FRAMES = 600;
    BenchProgram& bench = programAt(level, CPU_SIZE);
    Program& program = *bench.program;
    bench.setPose(pose);
    program.cameraMode = situation == 1 ? CameraMode::Spline : CameraMode::Free;
    long frames = 0;
    const auto fireWhenDue = [&] {
        if (situation == 2 && frames % SHOT_SPACING_FRAMES == 0) {
            const int slot = freeBulletSlot(*program.bullets);
            fireBullet(*program.bullets, slot, bench.camera());
            setBulletFrameTime(*program.bullets, BENCH_FRAME_SECONDS);
        }
    };
    // Long enough for every kind of impact to have happened once: the software rasteriser
    // compiles a shader for each new combination of state the first time it meets it, and
    // those allocations are the driver's, made once.
    for (int i = 0; i < ALLOCATION_WARM_UP_FRAMES; ++i, ++frames) {
        fireWhenDue();
        bench.frame();
    }
    long allocations = 0;
    for (auto _ : state) {
        fireWhenDue();
        startCountingAllocations();
        bench.frame();
        allocations += stopCountingAllocations();
        ++frames;
    }
    program.cameraMode = CameraMode::Free;
    // Counted over the measured frames only, not the warm-up.
    const long counted = frames - ALLOCATION_WARM_UP_FRAMES;
    const long shots = situation == 2 ? counted / SHOT_SPACING_FRAMES : 0;
    state.counters["shots"] = double(shots);
    state.counters["allocs/frame"] = counted > 0 ? double(allocations) / double(counted) : 0.0;
    state.counters["allocs/shot"] = shots > 0 ? double(allocations) / double(shots) : 0.0;
}

using PoseStage = void (*)(benchmark::State&, const BenchLevel&, const Pose&);

struct NamedStage {
    const char* name;
    PoseStage run;
    // The spline tour is the built-in level's.
    bool builtInOnly;
};

constexpr NamedStage CPU_STAGES[] = {
    {"findLeaf", stageFindLeaf, false},
    {"updateFrustum", stageUpdateFrustum, false},
    {"markVisibleLeaves", stageMarkVisibleLeaves, false},
    {"collision", stageCollision, false},
    {"bullets-idle", stageBulletsIdle, false},
    {"bullets-10-in-flight", stageBulletsInFlight, false},
    {"bullets-10-searching", stageBulletsSearching, false},
    {"particles", stageParticles, false},
    {"particle-drawing", stageParticleDrawing, false},
    {"rideSplines", stageRideSplines, true},
    {"frame-submission", frameSubmission, false},
};

// A level file's frames with its light styles animating or held steady, 1280 x 720: animating,
// every fifth frame of 20 ms starts a new tenth of a second and sends the styled rectangles of
// the styles that changed to their textures. A level without styled layers measures the same
// frame twice.
void frameStyles(benchmark::State& state, const BenchLevel& level, const Pose& pose, bool steady) {
    BenchProgram& bench = programAt(level, CPU_SIZE);
    Program& program = *bench.program;
    bench.setPose(pose);
    program.lightStylesSteady = steady;
    for (int i = 0; i < WARM_UP_FRAMES; ++i) {
        bench.frame();
    }
    long allocations = 0;
    for (auto _ : state) {
        startCountingAllocations();
        bench.frame();
        allocations += stopCountingAllocations();
    }
    glFinish();
    program.lightStylesSteady = false;
    state.counters["styled_layers"] =
        program.levelFile ? static_cast<double>(program.levelFile->lightmaps.styled.size()) : 0.0;
    state.counters["allocs/frame"] =
        state.iterations() > 0 ? double(allocations) / double(state.iterations()) : 0.0;
}

// The built-in level, the build's own rooms.map, then each shared level file that is present.
std::vector<BenchLevel> benchLevels() {
    std::vector<BenchLevel> levels{{"built-in", std::nullopt},
                                   {"rooms", std::string(SANDREL_ASSET_DIR) + "/rooms.map"}};
    const std::string e3m4 = SHARED_LEVELS + "/e3m4.map";
    if (std::filesystem::exists(e3m4)) {
        // With the textures its archives hold, where LibreQuake's archives are beside it.
        const std::string archives = SHARED_LEVELS + "/lq/texture-wads";
        std::vector<std::string> folders;
        if (std::filesystem::is_directory(archives)) {
            folders.push_back(archives);
        }
        levels.push_back({"e3m4", e3m4, folders});
    }
    return levels;
}

std::vector<Pose> posesOf(const BenchLevel& level) {
    if (!level.map) {
        return {POSES, POSES + POSE_COUNT};
    }
    return levelPoses(*programAt(level, CPU_SIZE).program, LEVEL_POSE_COUNT);
}

void registerLevel(const BenchLevel& level) {
    const std::vector<Pose> poses = posesOf(level);
    for (const NamedStage& stage : CPU_STAGES) {
        if (stage.builtInOnly && level.map) {
            continue;
        }
        for (const Pose& pose : poses) {
            const std::string name =
                std::string("Stage/") + stage.name + "/" + level.name + "/" + pose.name;
            benchmark::RegisterBenchmark(name.c_str(), stage.run, level, pose)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    const char* situations[] = {"free-camera", "spline-camera", "burst-of-fire"};
    for (int situation = 0; situation < 3; ++situation) {
        // A level file keeps the free camera: its default.spn is the built-in level's tour.
        if (situation == 1 && level.map) {
            continue;
        }
        const std::string name = "Allocations/" + level.name + "/" + situations[situation];
        benchmark::RegisterBenchmark(name.c_str(), frameAllocations, level, poses[0], situation)
            ->Iterations(600)
            ->Unit(benchmark::kMillisecond);
    }
    for (const bool steady : {false, true}) {
        if (!level.map) {
            continue;
        }
        const std::string name =
            "Styles/" + level.name + "/" + (steady ? "steady/" : "animated/") + poses[0].name;
        benchmark::RegisterBenchmark(name.c_str(), frameStyles, level, poses[0], steady)
            ->MinTime(1.0)
            ->Unit(benchmark::kMillisecond);
    }
    for (const Size& size : SIZES) {
        // Level files at the size the goals are set for.
        if (level.map && size.width != CPU_SIZE.width) {
            continue;
        }
        for (const Pose& pose : poses) {
            const std::string name = "Frame/" + level.name + "/" + std::to_string(size.width) +
                                     "x" + std::to_string(size.height) + "/" + pose.name;
            benchmark::RegisterBenchmark(name.c_str(), frameLimits, level, size, pose)
                ->UseManualTime()
                ->MinTime(1.0)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

void registerBenchmarks() {
    for (const BenchLevel& level : benchLevels()) {
        registerLevel(level);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    // The rasteriser every figure depends on.
    programAt({"built-in", std::nullopt}, CPU_SIZE);
    benchmark::AddCustomContext("GL_RENDERER",
                                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    benchmark::AddCustomContext("GL_VERSION",
                                reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
