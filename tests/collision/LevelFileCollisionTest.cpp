// What the camera collides with in a level file, through the collision tree as the program
// builds it from the level's collision triangles: walls, floors and clip brushes stop it; the
// surface of a liquid and an illusionary brush let it through.
#include "collision/Collision.h"
#include "collision/CollisionTree.h"

#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A sealed room, inside (0, 0, 0) to (512, 256, 128) in map units, crossed from west to east by
// a pool of water on the floor (x 96..192, 48 deep), an illusionary wall (x 256..288) and a clip
// wall (x 384..400), each as wide and, but for the pool, as high as the room.
struct ClipRoom {
    CompiledLevel level;
    MapWorld map;
    CollisionTree tree;
    NearPolygons near;

    ClipRoom() {
        MapFile file;
        file.name = "clip_room.map";
        MapEntity& world = file.entities.emplace_back();
        world.keys = {{"classname", "worldspawn"}};
        world.brushes = {
            boxBrush({-16, -16, -16}, {528, 272, 0}, "floor", false),
            boxBrush({-16, -16, 128}, {528, 272, 144}, "ceiling", false),
            boxBrush({-16, -16, 0}, {0, 272, 128}, "wall", false),
            boxBrush({512, -16, 0}, {528, 272, 128}, "wall", false),
            boxBrush({0, -16, 0}, {512, 0, 128}, "wall", false),
            boxBrush({0, 256, 0}, {512, 272, 128}, "wall", false),
            boxBrush({96, 0, 0}, {192, 256, 48}, "*04water1", false),
            boxBrush({384, 0, 0}, {400, 256, 128}, "clip", false),
        };
        MapEntity& ghost = file.entities.emplace_back();
        ghost.keys = {{"classname", "func_detail_illusionary"}};
        ghost.brushes = {boxBrush({256, 0, 0}, {288, 256, 128}, "ghost", false)};
        file.entities.push_back(
            {{{"classname", "info_player_start"}, {"origin", "64 128 24"}}, {}, {}});
        std::vector<MapMessage> messages;
        compileMap(file, level, messages);
        buildMapWorld(level, map);
        buildCollisionTree(tree, map.collision);
    }

    Vector world(const Vector3d& p) const {
        const Vector3d q = map.transform.apply(p);
        return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)};
    }

    // Flies the camera from one map point towards another in steps of a world unit, colliding
    // each step as the program does; returns where it ends, in map units.
    Vector3d fly(const Vector3d& from, const Vector3d& to) {
        Vector position = world(from);
        const Vector target = world(to);
        const Vector step = target - position;
        const int steps = static_cast<int>(std::ceil(magnitude(step)));
        for (int i = 1; i <= steps; ++i) {
            const Vector previous = position;
            position = world(from) + step * (static_cast<float>(i) / static_cast<float>(steps));
            const std::vector<Polygon>& candidates = polygonsNear(tree, previous, position, near);
            collideCameraStep(candidates.data(), static_cast<int>(candidates.size()), previous,
                              position, true);
        }
        // The transform is a rotation by quarter turns and a scale: back by its transpose.
        const Vector3d p{position.x, position.y, position.z};
        const Vector3d d = p - map.transform.offset;
        const auto& m = map.transform.matrix;
        const double s = MAP_TO_WORLD_SCALE * MAP_TO_WORLD_SCALE;
        return {(m[0][0] * d.x + m[1][0] * d.y + m[2][0] * d.z) / s,
                (m[0][1] * d.x + m[1][1] * d.y + m[2][1] * d.z) / s,
                (m[0][2] * d.x + m[1][2] * d.y + m[2][2] * d.z) / s};
    }
};

// The camera's radius in map units.
const double RADIUS = SPHERE_RADIUS / MAP_TO_WORLD_SCALE;
// Where a stopped camera may rest: the gap collide-and-slide leaves, and a little more.
const double REST = 1.0;

} // namespace

TEST(LevelFileCollisionTest, LiquidsAndIllusionaryBrushesLetTheCameraThroughAndClipsStopIt) {
    ClipRoom room;
    ASSERT_FALSE(room.level.leak);
    struct Flight {
        const char* what;
        Vector3d from;
        Vector3d to;
        Vector3d ends;
    };
    const std::vector<Flight> flights = {
        {"down through the water's surface to the pool's floor",
         {144, 128, 100},
         {144, 128, -50},
         {144, 128, RADIUS}},
        {"east through the illusionary wall", {220, 128, 64}, {330, 128, 64}, {330, 128, 64}},
        {"east into the clip wall", {330, 128, 64}, {480, 128, 64}, {384 - RADIUS, 128, 64}},
        {"west into the clip wall", {450, 128, 64}, {300, 128, 64}, {400 + RADIUS, 128, 64}},
        {"east into the room's wall", {450, 128, 64}, {600, 128, 64}, {512 - RADIUS, 128, 64}},
        {"up out of the water to the ceiling",
         {144, 128, 20},
         {144, 128, 200},
         {144, 128, 128 - RADIUS}},
    };
    for (const Flight& flight : flights) {
        SCOPED_TRACE(flight.what);
        const Vector3d end = room.fly(flight.from, flight.to);
        EXPECT_NEAR(end.x, flight.ends.x, REST);
        EXPECT_NEAR(end.y, flight.ends.y, REST);
        EXPECT_NEAR(end.z, flight.ends.z, REST);
    }
}

TEST(LevelFileCollisionTest, TheCollisionTrianglesAreTheCollidingFacesAndTheClipSides) {
    ClipRoom room;
    size_t drawn = 0;
    room.map.world.tree.leafList.forEach(
        [&](const NodeRef& ref) { drawn += ref.node->polygons.size(); });
    // The water's top and the illusionary wall's two sides are drawn; the clip brush's six sides
    // (two triangles each) are not drawn, and only they are added.
    size_t passable = 0;
    for (const CompiledLeaf& leaf : room.level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            const SurfaceKind kind = room.level.surfaces[face.texture].kind;
            EXPECT_EQ(face.collides,
                      !isLiquid(kind) && room.level.textures[face.texture] != "ghost")
                << room.level.textures[face.texture];
            passable += face.collides ? 0 : 1;
        }
    }
    EXPECT_GE(passable, 4u);
    ASSERT_EQ(room.level.clipFaces.size(), 6u);
    size_t notColliding = 0;
    room.map.world.tree.leafList.forEach([&](const NodeRef& ref) {
        const std::vector<PolygonSource>& sources = room.map.polygonSources[ref.key - 1];
        for (const PolygonSource& source : sources) {
            const CompiledFace& face =
                room.level.leaves[static_cast<size_t>(ref.key - 1)].faces[source.face];
            notColliding += face.collides ? 0 : 1;
        }
    });
    EXPECT_GT(notColliding, 0u);
    EXPECT_EQ(room.map.collision.size(), drawn - notColliding + 6 * 2);
    // Each clip side faces out of its brush: the brush's middle lies behind it.
    for (const CompiledFace& face : room.level.clipFaces) {
        EXPECT_LT(planeDistance(room.level.planes[face.plane], {392, 128, 64}), 0.0);
    }
}
