// The level compiler from the file to the engine's records: on the shared levels beside the
// checkout (skipped where they are absent) and on generated levels of growing size, so that time
// against face count can be read off. Each result carries the seconds of every stage, the peak
// resident memory of one compile (in a process of its own) and the counts.
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Peak resident size in megabytes of this process so far (VmHWM), 0 where unknown.
double peakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0.0;
}

// The peak resident size of one run of the work in a process of its own, so that no earlier
// level's peak hides it.
double peakOf(const std::function<void()>& work) {
    // Hands what earlier runs freed back to the system: the child starts with only what is live.
    malloc_trim(0);
    int channel[2];
    if (pipe(channel) != 0) {
        return 0.0;
    }
    const pid_t child = fork();
    if (child == 0) {
        work();
        const double peak = peakMemory();
        const ssize_t written = write(channel[1], &peak, sizeof peak);
        _exit(written == sizeof peak ? 0 : 1);
    }
    double peak = 0.0;
    if (child > 0 && read(channel[0], &peak, sizeof peak) != sizeof peak) {
        peak = 0.0;
    }
    close(channel[0]);
    close(channel[1]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return peak;
}

void report(benchmark::State& state, const CompiledLevel& level, const MapWorld& world,
            double worldSeconds, double peak) {
    double total = worldSeconds;
    for (const auto& [stage, seconds] : level.times) {
        if (stage != "total") {
            state.counters[stage] = seconds;
            total += seconds;
        }
    }
    state.counters["world"] = worldSeconds;
    // From reading the file (where there is one) to the engine's records.
    state.counters["total"] = total;
    state.counters["peak_mb"] = peak;
    state.counters["brush_faces"] = level.brushFaces;
    state.counters["nodes"] = static_cast<double>(level.nodes.size());
    state.counters["leaves"] = static_cast<double>(level.leaves.size());
    state.counters["portal_pairs"] = static_cast<double>(level.portals.size());
    int polygons = 0;
    world.world.tree.leafList.forEach(
        [&](const NodeRef& ref) { polygons += ref.node->polygonCount(); });
    state.counters["polygons"] = polygons;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peak memory of one compile, then each iteration's compile with the conversion to the engine's
// records timed on its own; compile(level, messages) reads and compiles the level.
template <typename Compile>
void measureCompiles(benchmark::State& state, bool countLeak, const Compile& compile) {
    const double peak = peakOf([&] {
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compile(level, messages);
        MapWorld world;
        buildMapWorld(level, world);
    });
    for (auto _ : state) {
        auto level = std::make_unique<CompiledLevel>();
        std::vector<MapMessage> messages;
        compile(*level, messages);
        const auto start = std::chrono::steady_clock::now();
        auto world = std::make_unique<MapWorld>();
        buildMapWorld(*level, *world);
        const double worldSeconds = since(start);
        state.PauseTiming();
        report(state, *level, *world, worldSeconds, peak);
        if (countLeak) {
            state.counters["leak"] = level->leak ? 1 : 0;
        }
        world.reset();
        level.reset();
        state.ResumeTiming();
    }
}

void BM_SharedLevel(benchmark::State& state, const char* name) {
    const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + name;
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not there").c_str());
        return;
    }
    measureCompiles(state, false, [&](CompiledLevel& level, std::vector<MapMessage>& messages) {
        compileMapFile(path, level, messages);
    });
}
BENCHMARK_CAPTURE(BM_SharedLevel, qbspfeatures, "qbspfeatures.map")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SharedLevel, light_general, "light_general.map")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SharedLevel, retrojam1_ericw, "retrojam1_ericw.map")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SharedLevel, e3m4, "e3m4.map")->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr double ROOM = 256.0;
constexpr double HEIGHT = 128.0;
constexpr double WALL = 16.0;
constexpr double DOOR = 64.0;
constexpr double DOOR_HEIGHT = 96.0;

// The wall between two cells along one axis, with a doorway in its middle when open.
void addWall(MapEntity& world, Vector3d mins, Vector3d maxs, int along, bool doorway) {
    if (!doorway) {
        world.brushes.push_back(boxBrush(mins, maxs, "wall", false));
        return;
    }
    const double middle = 0.5 * (mins[along] + maxs[along]);
    Vector3d doorMins = mins;
    Vector3d doorMaxs = maxs;
    (along == 0 ? doorMins.x : doorMins.y) = middle - DOOR / 2;
    (along == 0 ? doorMaxs.x : doorMaxs.y) = middle + DOOR / 2;
    Vector3d firstMaxs = maxs;
    (along == 0 ? firstMaxs.x : firstMaxs.y) = middle - DOOR / 2;
    Vector3d secondMins = mins;
    (along == 0 ? secondMins.x : secondMins.y) = middle + DOOR / 2;
    world.brushes.push_back(boxBrush(mins, firstMaxs, "wall", false));
    world.brushes.push_back(boxBrush(secondMins, maxs, "wall", false));
    doorMins.z = DOOR_HEIGHT;
    world.brushes.push_back(boxBrush(doorMins, doorMaxs, "lintel", false));
}

// k × k rooms joined by doorways to their neighbours (the corridors of a grid), each with a
// pillar, under one floor and one ceiling slab per room; a start in the first room and a light
// in every room.
MapFile roomsAndCorridors(int k) {
    MapFile map;
    map.name = "generated";
    MapEntity world;
    world.keys = {{"classname", "worldspawn"}};
    std::vector<MapEntity> entities;
    const double cell = ROOM + WALL;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const double x = i * cell;
            const double y = j * cell;
            world.brushes.push_back(
                boxBrush({x, y, -WALL}, {x + cell + WALL, y + cell + WALL, 0}, "floor", false));
            world.brushes.push_back(boxBrush({x, y, HEIGHT},
                                             {x + cell + WALL, y + cell + WALL, HEIGHT + WALL},
                                             "ceiling", false));
            // West and south walls of each cell; the east and north ones close the grid.
            addWall(world, {x, y + WALL, 0}, {x + WALL, y + cell, HEIGHT}, 1, i > 0);
            addWall(world, {x, y, 0}, {x + cell + WALL, y + WALL, HEIGHT}, 0, j > 0);
            if (i == k - 1) {
                addWall(world, {x + cell, y + WALL, 0}, {x + cell + WALL, y + cell, HEIGHT}, 1,
                        false);
            }
            if (j == k - 1) {
                addWall(world, {x, y + cell, 0}, {x + cell + WALL, y + cell + WALL, HEIGHT}, 0,
                        false);
            }
            const double px = x + WALL + ROOM * 0.25 + 8.0 * ((i * 7 + j * 3) % 5);
            const double py = y + WALL + ROOM * 0.25 + 8.0 * ((i * 3 + j * 5) % 5);
            world.brushes.push_back(
                boxBrush({px, py, 0}, {px + 32, py + 48, HEIGHT}, "pillar", false));
            MapEntity& light = entities.emplace_back();
            light.keys = {{"classname", "light"},
                          {"origin", std::to_string(int(x + cell / 2 + 40)) + " " +
                                         std::to_string(int(y + cell / 2 + 40)) + " 64"}};
        }
    }
    MapEntity& start = entities.emplace_back();
    start.keys = {{"classname", "info_player_start"}, {"origin", "64 64 24"}};
    map.entities.push_back(std::move(world));
    for (MapEntity& entity : entities) {
        map.entities.push_back(std::move(entity));
    }
    return map;
}

void BM_GeneratedLevel(benchmark::State& state) {
    const MapFile map = roomsAndCorridors(static_cast<int>(state.range(0)));
    measureCompiles(state, true, [&](CompiledLevel& level, std::vector<MapMessage>& messages) {
        compileMap(map, level, messages);
    });
}
BENCHMARK(BM_GeneratedLevel)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(12)
    ->Arg(16)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
