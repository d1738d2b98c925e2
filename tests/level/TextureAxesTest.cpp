// Texture coordinates at the corners of a compiled level's faces: the offsets, rotation and
// scales of the standard syntax and the axes of Valve 220, from the text of a map to the
// engine's triangles, checked against values worked out by hand.
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A room from (0, 0, 0) to (512, 256, 128) inside six slabs; faces[i] of a boxBrush are −x, −y,
// −z, +z, +y, +x, so the room's inner faces are the floor's +z (3), the east wall's −x (0) and
// the north wall's −y (1).
MapFile room() {
    MapFile map;
    MapEntity& world = map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}};
    world.brushes = {
        boxBrush({-16, -16, -16}, {528, 272, 0}, "floor", false),
        boxBrush({-16, -16, 128}, {528, 272, 144}, "ceiling", false),
        boxBrush({-16, -16, 0}, {0, 272, 128}, "wall", false),
        boxBrush({512, -16, 0}, {528, 272, 128}, "wall", false),
        boxBrush({0, -16, 0}, {512, 0, 128}, "wall", false),
        boxBrush({0, 256, 0}, {512, 272, 128}, "wall", false),
    };
    // The floor, standard: shifted 16 and 8, turned a right angle, u scaled by 1/2 and v by 2.
    MapFace& floor = world.brushes[0].faces[3];
    floor.uOffset = 16;
    floor.vOffset = 8;
    floor.rotation = 90;
    floor.uScale = 0.5;
    floor.vScale = 2;
    // The east wall, standard, turned 45 degrees.
    world.brushes[3].faces[0].rotation = 45;
    // The north wall, Valve 220: u along x at a quarter scale shifted 4, v down shifted 12.
    MapFace& north = world.brushes[5].faces[1];
    north.valveAxes = true;
    north.uAxis = {1, 0, 0};
    north.vAxis = {0, 0, -1};
    north.uOffset = 4;
    north.vOffset = 12;
    north.uScale = 0.25;
    map.entities.push_back(
        {{{"classname", "info_player_start"}, {"origin", "64 128 24"}, {"angle", "0"}}, {}, {}});
    return map;
}

struct Corner {
    Vector3d map;
    float u;
    float v;
};

// The corners of the compiled room's triangles whose three map positions pass the test.
std::vector<Corner> corners(const MapWorld& world, const std::function<bool(const Vector3d&)>& on) {
    std::vector<Corner> found;
    world.world.tree.leafList.forEach([&](const NodeRef& ref) {
        for (const Polygon& polygon : ref.node->polygons) {
            std::vector<Corner> triangle;
            for (const Vertex& vertex : polygon.vertices) {
                // World (x, y, z) is map (x, −z, y) / 8.
                const Vector3d map{8.0 * vertex.position.x, -8.0 * vertex.position.z,
                                   8.0 * vertex.position.y};
                if (on(map)) {
                    triangle.push_back({map, vertex.u, vertex.v});
                }
            }
            if (triangle.size() == 3) {
                found.insert(found.end(), triangle.begin(), triangle.end());
            }
        }
    });
    return found;
}

TEST(TextureAxes, OffsetsRotationScalesAndValveAxesGiveTheHandWorkedCoordinatesAtTheCorners) {
    std::vector<MapMessage> messages;
    MapFile map;
    ASSERT_TRUE(parseMap(writeMap(room()), "room.map", map, messages));
    CompiledLevel level;
    compileMap(map, level, messages);
    MapWorld world;
    buildMapWorld(level, world);

    const double half = std::sqrt(0.5);
    struct Face {
        const char* name;
        std::function<bool(const Vector3d&)> on;
        // u and v at a map point.
        std::function<double(const Vector3d&)> u;
        std::function<double(const Vector3d&)> v;
        // Two corners of the room with their coordinates.
        Corner first;
        Corner last;
    };
    const Face faces[] = {
        // Floor axes u = x, v = −y turned 90°: u = y, v = x; then over the scales, plus offsets.
        {"floor",
         [](const Vector3d& p) { return std::fabs(p.z) < 1e-3; },
         [](const Vector3d& p) { return 2.0 * p.y + 16.0; },
         [](const Vector3d& p) { return 0.5 * p.x + 8.0; },
         {{0, 0, 0}, 16, 8},
         {{512, 256, 0}, 528, 264}},
        // Wall facing −x: u = y, v = −z turned 45° in the y, z plane.
        {"east",
         [](const Vector3d& p) { return std::fabs(p.x - 512) < 1e-3; },
         [&](const Vector3d& p) { return half * (p.y + p.z); },
         [&](const Vector3d& p) { return half * (p.y - p.z); },
         {{512, 0, 0}, 0, 0},
         {{512, 256, 128}, static_cast<float>(half * 384), static_cast<float>(half * 128)}},
        {"north",
         [](const Vector3d& p) { return std::fabs(p.y - 256) < 1e-3; },
         [](const Vector3d& p) { return 4.0 * p.x + 4.0; },
         [](const Vector3d& p) { return 12.0 - p.z; },
         {{0, 256, 0}, 4, 12},
         {{512, 256, 128}, 2052, -116}},
    };
    for (const Face& face : faces) {
        SCOPED_TRACE(face.name);
        const std::vector<Corner> found = corners(world, face.on);
        ASSERT_FALSE(found.empty());
        for (const Corner& corner : found) {
            EXPECT_NEAR(corner.u, face.u(corner.map), 1e-2);
            EXPECT_NEAR(corner.v, face.v(corner.map), 1e-2);
        }
        for (const Corner& expected : {face.first, face.last}) {
            const auto at = std::find_if(found.begin(), found.end(), [&](const Corner& c) {
                return length(c.map - expected.map) < 1e-3;
            });
            ASSERT_NE(at, found.end()) << expected.map.x << " " << expected.map.y;
            EXPECT_NEAR(at->u, expected.u, 1e-2);
            EXPECT_NEAR(at->v, expected.v, 1e-2);
        }
    }
}

} // namespace
