// Reading the real levels of ../shared/levels: the whole file from disk into entities, brushes
// and faces. Each result carries the level's face count and the bytes read per second.
#include "level/MapFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

const char* const LEVELS[] = {"qbspfeatures.map", "light_general.map", "retrojam1_ericw.map",
                              "e3m4.map"};

void BM_ReadMapFile(benchmark::State& state) {
    const char* const level = LEVELS[state.range(0)];
    const std::filesystem::path path = std::filesystem::path(SANDREL_SHARED_LEVELS) / level;
    state.SetLabel(level);
    std::error_code failure;
    const auto bytes = std::filesystem::file_size(path, failure);
    if (failure) {
        state.SkipWithError("the level is not in ../shared/levels");
        return;
    }
    std::size_t faces = 0;
    for (auto _ : state) {
        MapFile map;
        std::vector<MapMessage> messages;
        if (!readMapFile(path.string(), map, messages)) {
            state.SkipWithError(messages.back().text.c_str());
            return;
        }
        faces = 0;
        for (const MapEntity& entity : map.entities) {
            for (const MapBrush& brush : entity.brushes) {
                faces += brush.faces.size();
            }
        }
        benchmark::DoNotOptimize(map.entities.data());
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadMapFile)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
