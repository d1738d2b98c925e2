// The lightmap bake of level files on the shared levels beside the checkout (skipped where they
// are absent): the bake alone on a level compiled once, and the whole start-up on the CPU from the
// file to the engine's records and the baked pages. Each result carries the counts: lit faces,
// lumels, pages and the pages' memory. The argument is the number of worker threads (0: all
// cores).
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "level/ThreadPool.h"
#include "level/bake/Bake.h"
#include "level/bake/LightKeys.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace {

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, const CompiledLevel& level, const LevelLightmaps& baked) {
    int faces = 0;
    int lit = 0;
    for (const std::vector<FaceLightmap>& leaf : baked.faces) {
        for (const FaceLightmap& face : leaf) {
            faces += 1;
            lit += face.page >= 0 ? 1 : 0;
        }
    }
    double bytes = 0.0;
    for (const LightmapPage& page : baked.pages) {
        bytes += static_cast<double>(page.width) * page.height * 3.0;
    }
    state.counters["lights"] = static_cast<double>(readLightKeys(level.mapEntities).points.size());
    state.counters["faces"] = faces;
    state.counters["lit_faces"] = lit;
    state.counters["lumels"] = static_cast<double>(baked.lumels);
    state.counters["pages"] = static_cast<double>(baked.pages.size());
    state.counters["page_mb"] = bytes / (1024.0 * 1024.0);
}

std::string sharedLevel(benchmark::State& state, const char* name) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + name;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not there").c_str());
        return {};
    }
    return path;
}

void BM_Bake(benchmark::State& state, const char* name) {
    const std::string path = sharedLevel(state, name);
    if (path.empty()) {
        return;
    }
    CompiledLevel level;
    std::vector<MapMessage> messages;
    compileMapFile(path, level, messages);
    setWorkerThreads(static_cast<int>(state.range(0)));
    state.counters["threads"] = workerThreads();
    for (auto _ : state) {
        auto baked = std::make_unique<LevelLightmaps>();
        bakeLevelLights(level, {}, *baked);
        state.PauseTiming();
        report(state, level, *baked);
        baked.reset();
        state.ResumeTiming();
    }
}
// With 8 threads and with all cores.
void threadCounts(benchmark::internal::Benchmark* bench) {
    bench->Arg(8)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK_CAPTURE(BM_Bake, light_general, "light_general.map")->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_Bake, retrojam1_ericw, "retrojam1_ericw.map")->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_Bake, e3m4, "e3m4.map")->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_Bake, lq_e1m1, "lq/lq1/maps/lq_e1m1.map")->Apply(threadCounts);
BENCHMARK_CAPTURE(BM_Bake, lqdm5, "lq/lq1/maps/lqdm5.map")->Apply(threadCounts);

// What start-up does on the CPU with a level file: compile, convert, bake, and the polygons'
// lightmap coordinates; the seconds of the compile and of the bake come as counters.
void BM_StartUp(benchmark::State& state, const char* name) {
    const std::string path = sharedLevel(state, name);
    if (path.empty()) {
        return;
    }
    setWorkerThreads(static_cast<int>(state.range(0)));
    state.counters["threads"] = workerThreads();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto level = std::make_unique<CompiledLevel>();
        std::vector<MapMessage> messages;
        compileMapFile(path, *level, messages);
        auto world = std::make_unique<MapWorld>();
        buildMapWorld(*level, *world);
        const double compiled = since(start);
        auto baked = std::make_unique<LevelLightmaps>();
        bakeLevelLights(*level, {}, *baked);
        benchmark::DoNotOptimize(polygonLightmaps(*level, *world, *baked));
        state.PauseTiming();
        state.counters["compile_s"] = compiled;
        state.counters["bake_s"] = since(start) - compiled;
        report(state, *level, *baked);
        baked.reset();
        world.reset();
        level.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_StartUp, e3m4, "e3m4.map")->Apply(threadCounts);

} // namespace
