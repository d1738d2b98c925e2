// The level compiler from the file to the engine's records: on the shared levels beside the
// checkout (skipped where they are absent) and on generated levels of growing size, so that time
// against face count can be read off. Each result carries the seconds of every stage, the peak
// resident memory of one compile (in a process of its own) and the counts.
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "support/HostileMaps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A size in megabytes from this process's status ("VmHWM:", "VmRSS:"), 0 where unknown.
double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(field.size())) / 1024.0;
        }
    }
    return 0.0;
}

// Peak resident size in megabytes of this process so far, 0 where unknown.
double peakMemory() {
    return statusMegabytes("VmHWM:");
}

// How one run of some work in a process of its own went.
struct ChildRun {
    // False when the process did not end normally (it was stopped at a limit or it crashed).
    bool finished = false;
    double seconds = 0.0;
    double peakMegabytes = 0.0;
    // Resident at the start: what the process shares with the one that started it.
    double startMegabytes = 0.0;
};

// Runs the work in a process of its own, so that no earlier level's peak hides its peak, with
// at most addressBytes of address space (0: no limit) and cpuSeconds of processor time.
ChildRun runInChild(const std::function<void()>& work, long long addressBytes = 0,
                    long cpuSeconds = 0) {
    // Hands what earlier runs freed back to the system: the child starts with only what is live.
    malloc_trim(0);
    int channel[2];
    if (pipe(channel) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        if (addressBytes > 0) {
            const rlimit space{static_cast<rlim_t>(addressBytes),
                               static_cast<rlim_t>(addressBytes)};
            setrlimit(RLIMIT_AS, &space);
        }
        if (cpuSeconds > 0) {
            const rlimit cpu{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds)};
            setrlimit(RLIMIT_CPU, &cpu);
        }
        const double resident = statusMegabytes("VmRSS:");
        const auto start = std::chrono::steady_clock::now();
        work();
        const double result[3] = {
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            peakMemory(), resident};
        const ssize_t written = write(channel[1], result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(channel[1]);
    ChildRun run;
    double result[3] = {0.0, 0.0, 0.0};
    const bool got = child > 0 && read(channel[0], result, sizeof result) == sizeof result;
    close(channel[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    run.finished = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = result[0];
    run.peakMegabytes = result[1];
    run.startMegabytes = result[2];
    return run;
}

double peakOf(const std::function<void()>& work) {
    return runInChild(work).peakMegabytes;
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

// Unit cubes two units apart in a sealed room: the compile against the number of small brushes
// crowded together.
void BM_SpacedCubes(benchmark::State& state) {
    const MapFile map = hostile::spacedCubes(static_cast<int>(state.range(0)));
    measureCompiles(state, true, [&](CompiledLevel& level, std::vector<MapMessage>& messages) {
        compileMap(map, level, messages);
    });
}
BENCHMARK(BM_SpacedCubes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every hostile file must end, read from a file and turned into the engine's records, within
// these on this machine.
constexpr double HOSTILE_SECONDS = 5.0;
constexpr double HOSTILE_MEGABYTES = 1024.0;
// The process compiling one is stopped well past the bounds, so that a file that breaks them
// fails its row rather than the machine.
constexpr long long HOSTILE_ADDRESS_LIMIT = 8LL << 30;
constexpr long HOSTILE_CPU_LIMIT = 120;

// One hostile file end to end, in a process of its own: seconds, peak memory (compile_mb: the
// peak above what the process started with), and within_bounds 1 when it ended within
// HOSTILE_SECONDS and HOSTILE_MEGABYTES.
void BM_HostileFile(benchmark::State& state, const hostile::HostileFile& file) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("sandrel-hostile-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / file.name).string();
    std::ofstream(path, std::ios::binary) << file.text();
    ChildRun run;
    for (auto _ : state) {
        run = runInChild(
            [&] {
                CompiledLevel level;
                std::vector<MapMessage> messages;
                if (compileMapFile(path, level, messages)) {
                    MapWorld world;
                    buildMapWorld(level, world);
                }
            },
            HOSTILE_ADDRESS_LIMIT, HOSTILE_CPU_LIMIT);
        state.SetIterationTime(run.seconds);
    }
    std::filesystem::remove_all(folder);
    const double compileMegabytes = run.peakMegabytes - run.startMegabytes;
    state.counters["seconds"] = run.seconds;
    state.counters["peak_mb"] = run.peakMegabytes;
    state.counters["compile_mb"] = compileMegabytes;
    state.counters["finished"] = run.finished ? 1 : 0;
    state.counters["within_bounds"] =
        run.finished && run.seconds <= HOSTILE_SECONDS && compileMegabytes <= HOSTILE_MEGABYTES ? 1
                                                                                                : 0;
}

// Registered from the list of files, so that a file added to it gets its row.
const bool HOSTILE_REGISTERED = [] {
    for (const hostile::HostileFile& file : hostile::hostileFiles()) {
        benchmark::RegisterBenchmark(("BM_HostileFile/" + file.name).c_str(), BM_HostileFile, file)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    return true;
}();

} // namespace
