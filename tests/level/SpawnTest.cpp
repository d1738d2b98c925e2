// Where the camera starts in a level file: a start inside a solid, outside the sealed level or
// missing is warned about at its line and the camera is put in an open leaf of the level's
// inside, standing on the floor; a start inside a solid never makes the level vanish.
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The room of pillar_room.map: inside 0 … 256 across and 0 … 128 up, the pillar 112 … 144
// across; the file has 68 lines, so an entity added after it starts at line 69.
constexpr double ROOM_SIZE = 256.0;
constexpr double ROOM_HEIGHT = 128.0;
constexpr double PILLAR_LOW = 112.0;
constexpr double PILLAR_HIGH = 144.0;
constexpr const char* ADDED_AT = "pillar_room.map:69:1: warning: ";
constexpr const char* WORLDSPAWN_AT = "pillar_room.map:3:1: warning: ";

std::string roomText() {
    std::ifstream file(std::string(SANDREL_TEST_MAPS) + "/pillar_room.map");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string entity(const std::string& className, const std::string& origin) {
    return "{\n\"classname\" \"" + className + "\"\n\"origin\" \"" + origin +
           "\"\n\"angle\" \"90\"\n}\n";
}

const std::string LIGHT = entity("light", "64 64 96");

enum class Shape {
    Room,
    // The pillar's brush alone: a level that seals no open space.
    LonePillar,
    // The pillar as a func_detail_wall: it seals, and its inside is an open leaf no one stands in.
    DetailPillar,
    // The room without its north wall, so that it leaks, and beside it a sealed copy of the room
    // that no entity is in: a closet.
    LeakingBesideACloset,
};

// The room's brushes in the file: floor, ceiling, west, east, south and north wall, pillar.
constexpr int ROOM_WALLS = 6;
constexpr int NORTH_WALL = 5;
constexpr double CLOSET_OFFSET = 1024.0;

struct StartCase {
    const char* name;
    Shape shape;
    std::string entities;
    // The start's warning in full ({spawn} for the point the camera starts at), or empty when the
    // start is kept.
    std::string warning;
    // The point the camera starts at, where the room's shape alone decides it.
    std::optional<Vector3d> spawn;
};

struct Compiled {
    MapFile map;
    CompiledLevel level;
    MapWorld world;
    std::vector<MapMessage> messages;
};

void compile(Shape shape, const std::string& entities, Compiled& out) {
    ASSERT_TRUE(parseMap(roomText() + entities, "pillar_room.map", out.map, out.messages));
    ASSERT_TRUE(out.messages.empty());
    std::vector<MapBrush>& brushes = out.map.entities[0].brushes;
    if (shape == Shape::LonePillar) {
        brushes.erase(brushes.begin(), brushes.end() - 1);
    }
    if (shape == Shape::LeakingBesideACloset) {
        std::vector<MapBrush> closet(brushes.begin(), brushes.begin() + ROOM_WALLS);
        for (MapBrush& brush : closet) {
            for (MapFace& face : brush.faces) {
                for (Vector3d& point : face.points) {
                    point.x += CLOSET_OFFSET;
                }
            }
        }
        brushes.erase(brushes.begin() + NORTH_WALL);
        brushes.insert(brushes.end(), closet.begin(), closet.end());
    }
    if (shape == Shape::DetailPillar) {
        MapEntity detail;
        detail.keys = {{"classname", "func_detail_wall"}};
        detail.brushes.push_back(brushes.back());
        brushes.pop_back();
        out.map.entities.push_back(std::move(detail));
    }
    compileMap(out.map, out.level, out.messages);
    buildMapWorld(out.level, out.world);
}

bool insideRoom(const Vector3d& p) {
    const auto within = [](double v, double high) { return v > 0.0 && v < high; };
    return within(p.x, ROOM_SIZE) && within(p.y, ROOM_SIZE) && within(p.z, ROOM_HEIGHT);
}

bool insidePillar(const Vector3d& p) {
    const auto within = [](double v) { return v >= PILLAR_LOW && v <= PILLAR_HIGH; };
    return within(p.x) && within(p.y);
}

std::string mapPoint(const Vector3d& p) {
    return std::to_string(std::llround(p.x)) + " " + std::to_string(std::llround(p.y)) + " " +
           std::to_string(std::llround(p.z));
}

TEST(SpawnTest, AMisplacedStartIsWarnedAtItsLineAndTheCameraStartsInTheNearestOpenLeaf) {
    const std::string inSolid = "; the camera starts at 96 128 24, in the nearest open leaf";
    const std::string nearWest = "; the camera starts at 16 128 24, in the nearest open leaf";
    const StartCase cases[] = {
        {"in the open", Shape::Room, entity("info_player_start", "64 128 24") + LIGHT, "",
         Vector3d{64, 128, 24}},
        {"in the pillar, alone", Shape::Room, entity("info_player_start", "120 128 24"),
         std::string(ADDED_AT) + "this info_player_start is inside a solid" + inSolid,
         Vector3d{96, 128, 24}},
        {"in the pillar, with a light", Shape::Room,
         entity("info_player_start", "120 128 24") + LIGHT,
         std::string(ADDED_AT) + "this info_player_start is inside a solid" + inSolid,
         Vector3d{96, 128, 24}},
        {"a deathmatch start in the pillar", Shape::Room,
         entity("info_player_deathmatch", "120 128 24") + LIGHT,
         std::string(ADDED_AT) + "this info_player_deathmatch is inside a solid" + inSolid,
         Vector3d{96, 128, 24}},
        // The void beyond the wall is as near, but it is never where the camera goes.
        {"in the west wall, alone", Shape::Room, entity("info_player_start", "-8 128 24"),
         std::string(ADDED_AT) + "this info_player_start is inside a solid" + nearWest,
         Vector3d{16, 128, 24}},
        {"outside the west wall, alone", Shape::Room, entity("info_player_start", "-40 128 24"),
         std::string(ADDED_AT) + "this info_player_start is outside the level" + nearWest,
         Vector3d{16, 128, 24}},
        {"outside the west wall, with a light", Shape::Room,
         entity("info_player_start", "-40 128 24") + LIGHT,
         std::string(ADDED_AT) + "this info_player_start is outside the level" + nearWest,
         Vector3d{16, 128, 24}},
        {"far beyond the level", Shape::Room, entity("info_player_start", "100000 128 24") + LIGHT,
         std::string(ADDED_AT) +
             "this info_player_start is outside the level; the camera starts at 240 128 24, in "
             "the nearest open leaf",
         Vector3d{240, 128, 24}},
        {"in a detail pillar", Shape::DetailPillar,
         entity("info_player_start", "120 128 24") + LIGHT,
         std::string(ADDED_AT) + "this info_player_start is inside a solid" + inSolid,
         Vector3d{96, 128, 24}},
        // The farthest corner the reader takes.
        {"at the edge of the coordinate limit", Shape::Room,
         entity("info_player_start", "1000000 -1000000 1000000") + LIGHT,
         std::string(ADDED_AT) +
             "this info_player_start is outside the level; the camera starts at {spawn}, in the "
             "nearest open leaf",
         std::nullopt},
        {"in a lone pillar", Shape::LonePillar, entity("info_player_start", "120 128 24"),
         std::string(ADDED_AT) + "this info_player_start is inside a solid" + inSolid +
             ", which is outside: the level seals no open space",
         Vector3d{96, 128, 24}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled compiled;
        compile(c.shape, c.entities, compiled);
        const CompiledLevel& level = compiled.level;
        EXPECT_FALSE(level.leak);
        if (c.warning.empty()) {
            EXPECT_TRUE(compiled.messages.empty());
        } else {
            std::string warning = c.warning;
            if (const size_t at = warning.find("{spawn}"); at != std::string::npos) {
                warning.replace(at, 7, mapPoint(level.spawn.position));
            }
            ASSERT_EQ(compiled.messages.size(), 1u);
            EXPECT_EQ(formatMessage(compiled.messages[0]), warning);
            EXPECT_FALSE(compiled.messages[0].isError());
        }
        if (c.spawn) {
            EXPECT_EQ(level.spawn.position, *c.spawn);
        }
        EXPECT_EQ(level.spawn.yaw, 90.0);

        const World& world = compiled.world.world;
        const int leaf = findLeaf(compiled.world.spawn, *world.root);
        EXPECT_FALSE(level.leaves[leaf - 1].solid);
        EXPECT_FALSE(level.leaves[leaf - 1].detail);
        // The level is drawn: the camera's leaf has its walls.
        EXPECT_GT(findLeafNode(world.tree, leaf)->polygonCount(), 0);
        EXPECT_FALSE(insidePillar(level.spawn.position));
        if (c.shape == Shape::Room) {
            EXPECT_TRUE(insideRoom(level.spawn.position));
            // Standing on the floor: the eye 46 map units above it, an eighth of that in the
            // world.
            const Vector eye = compiled.world.spawnEye;
            EXPECT_FLOAT_EQ(eye.x, compiled.world.spawn.x);
            EXPECT_FLOAT_EQ(eye.y, static_cast<float>(EYE_HEIGHT * MAP_TO_WORLD_SCALE));
            EXPECT_FLOAT_EQ(eye.z, compiled.world.spawn.z);
            const int eyeLeaf = findLeaf(eye, *world.root);
            EXPECT_FALSE(level.leaves[eyeLeaf - 1].solid);
        }
    }
}

TEST(SpawnTest, ALevelWithoutAStartSaysWhereTheCameraStartsInsideIt) {
    const struct {
        const char* name;
        std::string entities;
    } cases[] = {
        {"a light only", LIGHT},
        // Kept whole, the void round the room included: the camera still starts inside.
        {"no entity", ""},
    };
    const std::string before =
        std::string(WORLDSPAWN_AT) + "the level has no info_player_start; the camera starts at ";
    const std::string after = ", in the middle of its largest open leaf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Compiled compiled;
        compile(Shape::Room, c.entities, compiled);
        const Vector3d spawn = compiled.level.spawn.position;
        ASSERT_EQ(compiled.messages.size(), 1u);
        EXPECT_EQ(formatMessage(compiled.messages[0]), before + mapPoint(spawn) + after);
        EXPECT_FALSE(compiled.messages[0].isError());
        EXPECT_TRUE(insideRoom(spawn));
        EXPECT_FALSE(insidePillar(spawn));
        const int leaf = findLeaf(compiled.world.spawn, *compiled.world.world.root);
        EXPECT_FALSE(compiled.level.leaves[leaf - 1].solid);
    }
}

// In a level that leaks, a start inside a solid goes to the open space beside it, where the level's
// entities are, and not into the only sealed space, the closet.
TEST(SpawnTest, InALevelThatLeaksAStartInsideASolidStaysOutOfTheSealedCloset) {
    Compiled compiled;
    compile(Shape::LeakingBesideACloset, entity("info_player_start", "120 128 24") + LIGHT,
            compiled);
    ASSERT_TRUE(compiled.level.leak);
    ASSERT_EQ(compiled.messages.size(), 2u);
    EXPECT_EQ(formatMessage(compiled.messages[0]).rfind("pillar_room.map:74:1: warning: leak: ", 0),
              0u)
        << formatMessage(compiled.messages[0]);
    EXPECT_EQ(formatMessage(compiled.messages[1]),
              std::string(ADDED_AT) + "this info_player_start is inside a solid; the camera "
                                      "starts at 96 128 24, in the nearest open leaf");
    EXPECT_EQ(compiled.level.spawn.position, (Vector3d{96, 128, 24}));
}

// Another entity outside as well: the level leaks, as a level with a hole does, and the start is
// where the player is meant to be even when a closet somewhere is sealed.
TEST(SpawnTest, AStartOutsideBesideAnotherEntityOutsideIsALeakAndIsKept) {
    Compiled compiled;
    compile(Shape::Room,
            entity("light", "-40 64 24") + entity("info_player_start", "-40 128 24") + LIGHT,
            compiled);
    ASSERT_TRUE(compiled.level.leak);
    EXPECT_EQ(compiled.level.leak->entity, "light");
    ASSERT_EQ(compiled.messages.size(), 1u);
    EXPECT_EQ(formatMessage(compiled.messages[0]).rfind(std::string(ADDED_AT) + "leak: ", 0), 0u)
        << formatMessage(compiled.messages[0]);
    EXPECT_EQ(compiled.level.spawn.position, (Vector3d{-40, 128, 24}));
}

TEST(SpawnTest, TheSameMisplacedStartIsPlacedTheSameEachTime) {
    Compiled first;
    Compiled second;
    compile(Shape::Room, entity("info_player_start", "128 130 60") + LIGHT, first);
    compile(Shape::Room, entity("info_player_start", "128 130 60") + LIGHT, second);
    ASSERT_EQ(first.messages.size(), 1u);
    EXPECT_EQ(formatMessage(first.messages[0]), formatMessage(second.messages[0]));
    EXPECT_EQ(first.level.spawn.position, second.level.spawn.position);
    // Two units nearer the pillar's north face than any other: the camera starts north of it.
    EXPECT_GT(first.level.spawn.position.y, PILLAR_HIGH);
    EXPECT_TRUE(insideRoom(first.level.spawn.position));
}

} // namespace
