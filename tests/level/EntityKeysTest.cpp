// The numbers of entity keys as the compiler reads them: the spawn's origin and angle, a light's
// keys and the world's ambient floor, on the sealed box of tests/level/maps with keys replaced.
#include "level/EntityKeys.h"
#include "level/LevelCompiler.h"
#include "level/bake/LightKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Reads the map afresh on each call, so a test can change its copy freely. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value; after a failure the map comes
// back as the reader left it.
MapFile sealedBox() {
    MapFile map;
    std::vector<MapMessage> messages;
    EXPECT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/sealed_box.map", map, messages));
    return map;
}

// Returns a reference into map.entities, so it holds only while that vector is not resized. The
// first entity of the class wins. If none matches, the test is marked as failed and the first
// entity is returned, so the map must have at least one.
MapEntity& entityOf(MapFile& map, std::string_view className) {
    for (MapEntity& entity : map.entities) {
        if (entity.className() == className) {
            return entity;
        }
    }
    ADD_FAILURE() << "no " << className;
    return map.entities.front();
}

// Sets the key, replacing the box's own value.
void setKey(MapEntity& entity, const std::string& key, const std::string& value) {
    // The first match is changed in place, so the key keeps its position and a later duplicate
    // stays as it was; a key not found goes to the end.
    for (auto& [k, v] : entity.keys) {
        if (k == key) {
            v = value;
            return;
        }
    }
    entity.keys.emplace_back(key, value);
}

// Turns messages into their printed lines, so one comparison covers place, severity, wording and
// order.
std::vector<std::string> texts(const std::vector<MapMessage>& messages) {
    std::vector<std::string> out;
    for (const MapMessage& message : messages) {
        out.push_back(formatMessage(message));
    }
    return out;
}

// Must stand before START_AT and LIGHT_AT, which are built from it: globals of one source file are
// initialised from top to bottom.
const std::string BOX = std::string(SANDREL_TEST_MAPS) + "/sealed_box.map";
// Where the box's start and light entities begin.
const std::string START_AT = BOX + ":60:1: warning: info_player_start ";
// 60 and 65 are line numbers in the map file, so adding or removing a line above these entities
// there changes both prefixes.
const std::string LIGHT_AT = BOX + ":65:1: warning: light ";

TEST(EntityKeysTest, TheStartsOriginAndAngleReadAsNumbersOrAsAbsentWithAWarning) {
    struct Case {
        const char* what;
        std::string origin;
        std::string angle;
        Vector3d position;
        double yaw;
        // The warning about the key itself, empty if none is expected; the one about a missing
        // start is added in the loop.
        std::string warning;
    };
    // With no origin of its own the start is the middle of the box's one room.
    const Vector3d room{128, 128, 64};
    // Angles are brought into 0 to 360: -90 gives 270, 450 gives 90, and 1e9, the limit, leaves
    // 280 after 2777777 turns. -1e-30 plus 360 rounds to 360 in a double, yet must come out as 0.
    // Numbers too small for a double become 0 silently; those too large are warned about. An
    // origin of two numbers or with a decimal comma is absent too, but without a warning of its
    // own. A rejected origin drops the angle as well, so those rows expect yaw 0 although the key
    // says 90.
    const Case cases[] = {
        {"fractions", "100.5 32.25 24.5", "90", {100.5, 32.25, 24.5}, 90, ""},
        {"signs, exponents, tails", "+1.28e2 128 24abc", "-90", {128, 128, 24}, 270, ""},
        {"white space of any kind", "\t128\n128  24 ", "450", {128, 128, 24}, 90, ""},
        {"a whole number of turns", "128 128 24", "-720", {128, 128, 24}, 0, ""},
        {"a tiny negative angle", "128 128 24", "-1e-30", {128, 128, 24}, 0, ""},
        {"the largest angle read", "128 128 24", "1e9", {128, 128, 24}, 280, ""},
        {"below the smallest double", "128 128 1e-400", "1e-400", {128, 128, 0}, 0, ""},
        {"an angle beyond a billion degrees",
         "128 128 24",
         "1e39",
         {128, 128, 24},
         0,
         START_AT + "\"angle\": 1e39 is beyond ±1000000000; the key is read as absent"},
        {"an angle that is not a number",
         "128 128 24",
         "nan",
         {128, 128, 24},
         0,
         START_AT + "\"angle\": nan is not a finite number; the key is read as absent"},
        {"an infinite angle",
         "128 128 24",
         "-Infinity",
         {128, 128, 24},
         0,
         START_AT + "\"angle\": -Infinity is not a finite number; the key is read as absent"},
        {"an origin beyond the coordinate limit", "1e300 128 24", "90", room, 0,
         START_AT + "\"origin\": 1e300 is beyond the coordinate limit ±1000000; the key is read as "
                    "absent"},
        {"an origin just beyond the limit", "128 -1000000.5 24", "90", room, 0,
         START_AT + "\"origin\": -1000000.5 is beyond the coordinate limit ±1000000; the key is "
                    "read as absent"},
        {"an origin beyond any double", "128 128 1e400", "90", room, 0,
         START_AT + "\"origin\": 1e400 is beyond the coordinate limit ±1000000; the key is read as "
                    "absent"},
        {"an origin that is not a number", "128 nan 24", "90", room, 0,
         START_AT + "\"origin\": nan is not a finite number; the key is read as absent"},
        {"an origin of two numbers", "128 128", "90", room, 0, ""},
        {"a decimal comma", "100,5 32 24", "90", room, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFile map = sealedBox();
        MapEntity& start = entityOf(map, "info_player_start");
        setKey(start, "origin", c.origin);
        setKey(start, "angle", c.angle);
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        EXPECT_EQ(level.spawn.position, c.position);
        EXPECT_DOUBLE_EQ(level.spawn.yaw, c.yaw);
        // EXPECT_DOUBLE_EQ takes -0.0 and 0.0 as equal, so the sign is checked apart: the fmod of
        // -720 by 360 is -0.0.
        EXPECT_FALSE(std::signbit(level.spawn.yaw));
        std::vector<std::string> expected;
        if (!c.warning.empty()) {
            expected.push_back(c.warning);
        }
        // A start whose origin reads as absent is no start: the camera takes the room's middle.
        if (c.position == room) {
            // The row's position doubles as the mark of an absent origin, so a row with a readable
            // origin must not use 128 128 64. This warning comes after the one about the key.
            expected.push_back(
                BOX + ":2:1: warning: the level has no info_player_start; the camera starts "
                      "at 128 128 64, in the middle of its largest open leaf");
        }
        EXPECT_EQ(texts(messages), expected);
        for (const MapMessage& message : messages) {
            EXPECT_FALSE(message.isError());
        }
    }
}

TEST(EntityKeysTest, ALightsNumbersOutOfReasonAreReadAsAbsent) {
    struct Case {
        const char* what;
        Keys keys;
        // The number of point lights expected; with 0, the intensity, colour and wait of the row
        // are not compared.
        size_t lights;
        double intensity;
        Vector3d colour;
        double wait;
        std::vector<std::string> warnings;
    };
    // 128 / 255 has no exact binary form, so colours are compared within 1e-12.
    const Vector3d orange{1, 128.0 / 255, 0};
    const Vector3d white{1, 1, 1};
    // A key read as absent takes the reader's default, not the box's own value, which setKey has
    // replaced: light 1e300 gives 300 instead of 200, and a bad _color gives white instead of
    // orange. A bad origin removes the light altogether.
    const Case cases[] = {
        {"the box's own", {}, 1, 200, orange, 1, {}},
        {"fractions", {{"origin", "0.5 0.5 128.5"}, {"wait", "0.25"}}, 1, 200, orange, 0.25, {}},
        // Red, green, blue and the value; the box's own _color wins over the colour.
        {"a light of four numbers", {{"light", "0 0 255 100"}}, 1, 100, orange, 1, {}},
        {"a light beyond reason",
         {{"light", "1e300"}},
         1,
         300,
         orange,
         1,
         {LIGHT_AT + "\"light\": 1e300 is beyond ±1000000000; the key is read as absent"}},
        {"a colour that is not a number",
         {{"_color", "1 nan 1"}},
         1,
         200,
         white,
         1,
         {LIGHT_AT + "\"_color\": nan is not a finite number; the key is read as absent"}},
        {"an infinite wait and delay",
         {{"wait", "inf"}, {"delay", "-inf"}},
         1,
         200,
         orange,
         1,
         {LIGHT_AT + "\"wait\": inf is not a finite number; the key is read as absent",
          LIGHT_AT + "\"delay\": -inf is not a finite number; the key is read as absent"}},
        {"no origin: no light",
         {{"origin", "128 128 1e39"}},
         0,
         0,
         white,
         0,
         {LIGHT_AT +
          "\"origin\": 1e39 is beyond the coordinate limit ±1000000; the key is read as absent"}},
        {"spawnflags beyond reason, and a second origin that is not read",
         {{"spawnflags", "1e99"}, {"targetname", "lamp"}},
         1,
         200,
         orange,
         1,
         {LIGHT_AT + "\"spawnflags\": 1e99 is beyond ±1000000000; the key is read as absent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFile map = sealedBox();
        MapEntity& light = entityOf(map, "light");
        for (const auto& [key, value] : c.keys) {
            setKey(light, key, value);
        }
        // Only a key's first value counts, so only its first value is checked.
        light.keys.emplace_back("origin", "nan");
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        EXPECT_EQ(texts(messages), c.warnings);
        // Read from the entities the compiled level carries, not from the map, so this also shows
        // that rejected keys stay absent after the compile.
        const LightKeys keys = readLightKeys(level.mapEntities);
        ASSERT_EQ(keys.points.size(), c.lights);
        if (c.lights == 0) {
            continue;
        }
        const PointLight& read = keys.points[0];
        EXPECT_DOUBLE_EQ(read.intensity, c.intensity);
        EXPECT_NEAR(read.colour.x, c.colour.x, 1e-12);
        EXPECT_NEAR(read.colour.y, c.colour.y, 1e-12);
        EXPECT_NEAR(read.colour.z, c.colour.z, 1e-12);
        EXPECT_DOUBLE_EQ(read.wait, c.wait);
        // Holds for the row with delay -inf too, since that delay is read as absent.
        EXPECT_EQ(read.falloff, LightFalloff::Linear);
        // The std::string makes this a comparison of text; two plain char pointers would compare
        // addresses. The other rows that get here keep the box's own origin, 128 128 96.
        const Vector3d position =
            c.what == std::string("fractions") ? Vector3d(0.5, 0.5, 128.5) : Vector3d(128, 128, 96);
        EXPECT_EQ(read.position, position);
    }
}

TEST(EntityKeysTest, TheAmbientFloorBeyondReasonIsTheDefault) {
    // A level that sets no minimum light has none.
    struct Floor {
        std::string value;
        double minimum;
        size_t warnings;
    };
    const Floor floors[] = {{"1e39", 0.0, 1}, {"nan", 0.0, 1}, {"12.5", 12.5, 0}};
    // The names bind to the fields in the order of their declaration, so the struct and this line
    // must change together.
    for (const auto& [value, minimum, warnings] : floors) {
        MapFile map = sealedBox();
        setKey(entityOf(map, "worldspawn"), "_minlight", value);
        CompiledLevel level;
        std::vector<MapMessage> messages;
        compileMap(map, level, messages);
        EXPECT_DOUBLE_EQ(readLightKeys(level.mapEntities).settings.minimumLight, minimum) << value;
        EXPECT_EQ(messages.size(), warnings) << value;
    }
}

// entityVector takes the first three numbers and drops a fourth, but needs three, so the single
// angle gives nothing. The angle comes back as -30 + 360 = 330, so the turn into range is done by
// the key reader itself. Text without a number and a missing key both give nullopt.
TEST(EntityKeysTest, KeysAreReadWithoutACompile) {
    MapEntity entity;
    entity.keys = {
        {"origin", "1 2 3 4"}, {"angle", "-30"}, {"_light", "255 128 0 250"}, {"light", "x"}};
    EXPECT_EQ(entityVector(entity, "origin"), (Vector3d{1, 2, 3}));
    EXPECT_EQ(entityNumber(entity, "angle"), 330.0);
    EXPECT_EQ(entityNumbers(entity, "_light"), (std::vector<double>{255, 128, 0, 250}));
    EXPECT_EQ(entityNumber(entity, "light"), std::nullopt);
    EXPECT_EQ(entityNumber(entity, "wait"), std::nullopt);
    EXPECT_EQ(entityVector(entity, "angle"), std::nullopt);
}

} // namespace
