// Finding a real level's textures: its archives opened and read, then every texture name its
// faces hold looked up and decoded, as a level load does. The level file is read beforehand.
// Each result carries the texture count and how many archives were read.
#include "images/TextureLibrary.h"
#include "level/MapFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>

namespace {

const char* const LEVELS[] = {"lq/lq1/maps/lq_e1m1.map", "e3m4.map"};

void BM_FindLevelTextures(benchmark::State& state) {
    const std::filesystem::path shared = SANDREL_SHARED_LEVELS;
    const std::filesystem::path path = shared / LEVELS[state.range(0)];
    state.SetLabel(path.filename().string());
    MapFile map;
    std::vector<MapMessage> messages;
    if (!readMapFile(path.string(), map, messages) || map.entities.empty()) {
        state.SkipWithError("the level is not in ../shared/levels");
        return;
    }
    const std::string* key = map.entities[0].value("wad");
    std::set<std::string> names;
    for (const MapEntity& entity : map.entities) {
        for (const MapBrush& brush : entity.brushes) {
            for (const MapFace& face : brush.faces) {
                names.insert(face.texture);
            }
        }
    }
    std::size_t archives = 0;
    for (auto _ : state) {
        TextureLibrary library;
        library.open(path, key ? *key : "", {shared / "lq" / "texture-wads"});
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(library.find(name).miptex.pixels.data());
        }
        archives = library.archives().size();
    }
    state.counters["textures"] = static_cast<double>(names.size());
    state.counters["archives"] = static_cast<double>(archives);
}

BENCHMARK(BM_FindLevelTextures)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace
