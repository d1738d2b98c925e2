// The cost of the world build (level, BSP tree, node and leaf lists, portals): on the built-in
// level, and on generated grids of k × k rooms joined by doorways, so that its growth with the
// polygon count can be read off. Each result carries the polygon, node, leaf and fragment counts.
#include "world/Level.h"
#include "world/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void reportCounts(benchmark::State& state, int polygonCount, const World& world) {
    state.counters["polygons"] = polygonCount;
    state.counters["nodes"] = world.tree.nodeCount;
    state.counters["leaves"] = world.tree.leafCount;
    state.counters["fragments"] = world.portals.globalPortalCount;
    int kept = 0;
    for (int id = 1; id <= world.tree.leafCount; ++id) {
        kept += findLeafNode(world.tree, id)->portalCount;
    }
    state.counters["portals"] = kept;
}

void BM_BuiltInLevel(benchmark::State& state) {
    for (auto _ : state) {
        Vertex vertices[LEVEL_VERTEX_COUNT];
        Polygon polygons[LEVEL_POLYGON_COUNT];
        const unsigned int textureNames[LEVEL_TEXTURE_COUNT] = {};
        buildLevel(polygons, textureNames, vertices);
        World world;
        buildWorld(world, polygons, LEVEL_POLYGON_COUNT);
        benchmark::DoNotOptimize(world.tree.leafCount);
        state.PauseTiming();
        reportCounts(state, LEVEL_POLYGON_COUNT, world);
        releaseWorld(world);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuiltInLevel)->Unit(benchmark::kMicrosecond);

constexpr float ROOM_SIZE = 100.0f;
constexpr float ROOM_HEIGHT = 20.0f;
constexpr float DOOR_WIDTH = 20.0f;

// Two triangles for the quadrilateral a, b, c, d (in order around it), wound to face inward.
void addQuad(std::vector<Polygon>& polygons, Vector a, Vector b, Vector c, Vector d,
             Vector inward) {
    if (dotProduct(crossProduct(b - a, c - a), inward) < 0.0f) {
        std::swap(b, d);
    }
    const Vector corners[2][3] = {{a, c, d}, {a, b, c}};
    const float uv[2][3][2] = {{{0, 0}, {1, 1}, {0, 1}}, {{0, 0}, {1, 0}, {1, 1}}};
    for (int t = 0; t < 2; ++t) {
        Polygon polygon;
        polygon.scaleU = polygon.scaleV = 1.0f;
        polygon.shiftU = polygon.shiftV = polygon.rotation = 0.0f;
        polygon.texture = 0;
        for (int i = 0; i < 3; ++i) {
            polygon.vertices[i].position = corners[t][i];
            polygon.vertices[i].u = uv[t][i][0];
            polygon.vertices[i].v = uv[t][i][1];
        }
        polygon.computeNormal();
        polygons.push_back(polygon);
    }
}

// The wall of one room along the segment from (x0, z0) to (x1, z1), with a doorway in the
// middle when a neighbouring room lies behind it.
void addWall(std::vector<Polygon>& polygons, float x0, float z0, float x1, float z1, Vector inward,
             bool doorway) {
    const auto wall = [&](float fromX, float fromZ, float toX, float toZ) {
        addQuad(polygons, {fromX, 0, fromZ}, {toX, 0, toZ}, {toX, ROOM_HEIGHT, toZ},
                {fromX, ROOM_HEIGHT, fromZ}, inward);
    };
    if (!doorway) {
        wall(x0, z0, x1, z1);
        return;
    }
    const float doorStart = 0.5f * (1.0f - DOOR_WIDTH / ROOM_SIZE);
    const float doorEnd = 1.0f - doorStart;
    wall(x0, z0, x0 + (x1 - x0) * doorStart, z0 + (z1 - z0) * doorStart);
    wall(x0 + (x1 - x0) * doorEnd, z0 + (z1 - z0) * doorEnd, x1, z1);
}

// k × k square rooms with floor, ceiling and walls facing inward, each joined to its
// neighbours by a doorway of full height.
std::vector<Polygon> roomGrid(int k) {
    std::vector<Polygon> polygons;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const float x0 = i * ROOM_SIZE, x1 = x0 + ROOM_SIZE;
            const float z0 = j * ROOM_SIZE, z1 = z0 + ROOM_SIZE;
            addQuad(polygons, {x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0});
            addQuad(polygons, {x0, ROOM_HEIGHT, z0}, {x1, ROOM_HEIGHT, z0}, {x1, ROOM_HEIGHT, z1},
                    {x0, ROOM_HEIGHT, z1}, {0, -1, 0});
            addWall(polygons, x0, z0, x0, z1, {1, 0, 0}, i > 0);
            addWall(polygons, x1, z0, x1, z1, {-1, 0, 0}, i + 1 < k);
            addWall(polygons, x0, z0, x1, z0, {0, 0, 1}, j > 0);
            addWall(polygons, x0, z1, x1, z1, {0, 0, -1}, j + 1 < k);
        }
    }
    return polygons;
}

void BM_RoomGrid(benchmark::State& state) {
    const std::vector<Polygon> polygons = roomGrid(int(state.range(0)));
    for (auto _ : state) {
        World world;
        buildWorld(world, polygons.data(), int(polygons.size()));
        benchmark::DoNotOptimize(world.tree.leafCount);
        state.PauseTiming();
        reportCounts(state, int(polygons.size()), world);
        releaseWorld(world);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomGrid)->DenseRange(1, 8)->Unit(benchmark::kMillisecond);

} // namespace
