// The level compiler on files made to cost it the most (support/HostileMaps.h), each written to
// a file of its own in a temporary folder and compiled from there to the engine's records, as the
// program loads a level: each ends with the messages and the level it should. How long they take
// and how much memory they need is measured in bench/world, not here.
#include "level/Brushes.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "level/bake/LightKeys.h"
#include "support/HostileMaps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <set>

namespace {

namespace fs = std::filesystem;

struct Compiled {
    // The file's path, as the messages name it.
    std::string path;
    MapFile map;
    CompiledLevel level;
    MapWorld world;
    std::vector<MapMessage> messages;
};

// Area of the drawn faces of the texture, and the number of distinct planes they lie on.
std::pair<double, int> drawnTexture(const CompiledLevel& level, const std::string& texture) {
    double area = 0.0;
    std::set<int> planes;
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            if (level.textures[face.texture] == texture) {
                area += face.winding.area();
                planes.insert(face.plane);
            }
        }
    }
    return {area, static_cast<int>(planes.size())};
}

std::string messagesText(const std::vector<MapMessage>& messages) {
    std::string text;
    for (const MapMessage& message : messages) {
        text += formatMessage(message) + "\n";
    }
    return text;
}

// A sealed room that compiled with no message at all.
void expectQuietSealedLevel(const Compiled& compiled) {
    EXPECT_TRUE(compiled.messages.empty()) << messagesText(compiled.messages);
    EXPECT_FALSE(compiled.level.leak);
    EXPECT_FALSE(compiled.world.leak);
    EXPECT_FALSE(compiled.level.leaves.empty());
}

struct HostileCase {
    std::string file;
    std::function<void(const Compiled&)> check;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) {
    return out << c.file;
}

class HostileMap : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("sandrel-hostile-" + GetParam().file);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Writes the file of the set by that name and compiles it from the folder.
    std::unique_ptr<Compiled> compile(const std::string& name) {
        std::function<std::string()> text;
        for (const hostile::HostileFile& file : hostile::hostileFiles()) {
            text = file.name == name ? file.text : text;
        }
        EXPECT_TRUE(text) << name;
        auto compiled = std::make_unique<Compiled>();
        if (!text) {
            return compiled;
        }
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text();
        compiled->path = path.string();
        EXPECT_TRUE(readMapFile(path.string(), compiled->map, compiled->messages))
            << messagesText(compiled->messages);
        compiled->messages.clear();
        EXPECT_TRUE(compileMapFile(path.string(), compiled->level, compiled->messages));
        buildMapWorld(compiled->level, compiled->world);
        return compiled;
    }

    fs::path folder;
};

TEST_P(HostileMap, EndsWithItsMessagesAndItsLevel) {
    const auto compiled = compile(GetParam().file);
    GetParam().check(*compiled);
}

// A brush of the given faces of the box from (0, 0, 0) to (64, 64, 64): boxBrush's order is −x,
// −y, −z, +z, +y, +x.
MapBrush boxFaces(std::initializer_list<int> faces) {
    const MapBrush box = boxBrush({0, 0, 0}, {64, 64, 64}, "box", false);
    MapBrush brush;
    for (const int f : faces) {
        brush.faces.push_back(box.faces[static_cast<size_t>(f)]);
    }
    return brush;
}

TEST(LevelCompilerTest, ABrushOpenToOneSideOrOfTooManyFacesIsSkippedWithAWarningAndAClosedOneKept) {
    const double r = std::numbers::sqrt2 / 2.0;
    struct Case {
        const char* name;
        MapBrush brush;
        // The message's text after its location; empty when the brush is kept.
        std::string message;
    };
    const Case cases[] = {
        {"box", boxFaces({0, 1, 2, 3, 4, 5}), ""},
        {"no top", boxFaces({0, 1, 2, 4, 5}), "brush is not closed by its faces"},
        {"no ends", boxFaces({0, 1, 4, 5}), "brush is not closed by its faces"},
        {"four walls round a diagonal", hostile::openBrush().entities[0].brushes.back(),
         "brush is not closed by its faces"},
        // Four planes meeting round a point: a closed wedge, however thin.
        {"wedge",
         MapBrush{{hostile::planeFace({0, 0, -1}, {0, 0, 0}, "w"),
                   hostile::planeFace({-1, 0, 0}, {0, 0, 0}, "w"),
                   hostile::planeFace({0, -1, 0}, {0, 0, 0}, "w"),
                   hostile::planeFace(normalized(Vector3d{1, 1, 1}), {64, 0, 0}, "w")},
                  {}},
         ""},
        {"a ball of 10,000 faces", hostile::facetedBrush(10000).entities[0].brushes.back(), ""},
        {"a ball of 10,001 faces", hostile::facetedBrush(10001).entities[0].brushes.back(),
         "brush has more than 10000 faces"},
        // Two walls and a floor, and a slanted roof that closes the tunnel on one side only.
        {"slanted lid on one side",
         MapBrush{{hostile::planeFace({0, 0, -1}, {0, 0, 0}, "w"),
                   hostile::planeFace({0, -1, 0}, {0, 0, 0}, "w"),
                   hostile::planeFace({0, 1, 0}, {0, 64, 0}, "w"),
                   hostile::planeFace({r, 0, r}, {64, 0, 0}, "w")},
                  {}},
         "brush is not closed by its faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapFile map;
        map.name = "brush.map";
        MapEntity& world = map.entities.emplace_back();
        world.keys = {{"classname", "worldspawn"}};
        world.brushes.push_back(c.brush);
        world.brushes.back().location = {3, 1};
        LevelBrushes brushes;
        std::vector<MapMessage> messages;
        buildBrushes(map, brushes, messages);
        if (c.message.empty()) {
            EXPECT_TRUE(messages.empty()) << messagesText(messages);
            ASSERT_EQ(brushes.brushes.size(), 1u);
            EXPECT_EQ(brushes.brushes[0].sides.size(), c.brush.faces.size());
            continue;
        }
        EXPECT_TRUE(brushes.brushes.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(formatMessage(messages[0]),
                  "brush.map:3:1: warning: " + c.message + "; the brush is skipped");
    }
}

const HostileCase CASES[] = {
    {"open_brush.map",
     [](const Compiled& c) {
         // The tunnel is the room's seventh brush; its line is where its brace opens.
         ASSERT_GE(c.map.entities.size(), 1u);
         ASSERT_EQ(c.map.entities[0].brushes.size(), 7u);
         const MapLocation at = c.map.entities[0].brushes[6].location;
         EXPECT_EQ(at.line, 51);
         ASSERT_EQ(c.messages.size(), 1u) << messagesText(c.messages);
         EXPECT_EQ(formatMessage(c.messages[0]),
                   c.path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                       ": warning: brush is not closed by its faces; the brush is skipped");
         EXPECT_FALSE(c.messages[0].isError());
         EXPECT_FALSE(c.level.leak);
         EXPECT_EQ(drawnTexture(c.level, "tunnel").first, 0.0);
     }},
    {"huge_slab.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         // Both sides of the slab are seen whole.
         const double side = 2.0 * (MAP_NUMBER_LIMIT - 2.0 * hostile::WALL - 1024);
         const auto [area, planes] = drawnTexture(c.level, "slab");
         EXPECT_NEAR(area, 2.0 * side * side + 4.0 * side * 16.0, 1e-6 * area);
         EXPECT_EQ(planes, 6);
     }},
    {"faceted_1000.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         // Every side of the ball is seen from the room: one plane each, few of them merged
         // where snapping made two faces one.
         EXPECT_GE(drawnTexture(c.level, "ball").second, 990);
     }},
    {"faceted_8000.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         EXPECT_GE(drawnTexture(c.level, "ball").second, 7920);
     }},
    {"cubes_10000.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         // All six faces of every cube are seen.
         const auto [area, planes] = drawnTexture(c.level, "cube");
         EXPECT_NEAR(area, 60000.0, 1e-6);
         EXPECT_GT(planes, 0);
     }},
    {"cr_only.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         EXPECT_NEAR(drawnTexture(c.level, "pillar").first, 4 * 64 * 64 + 64 * 64, 1e-9);
     }},
    {"byte_order_mark.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         EXPECT_NEAR(drawnTexture(c.level, "pillar").first, 4 * 64 * 64 + 64 * 64, 1e-9);
     }},
    {"quoted_names.map",
     [](const Compiled& c) {
         expectQuietSealedLevel(c);
         EXPECT_NEAR(drawnTexture(c.level, "pillar").first, 4 * 64 * 64 + 64 * 64, 1e-9);
     }},
    {"non_finite.map",
     [](const Compiled& c) {
         // Both keys read as absent: the start faces east, and the light is no entity to flood
         // from, so nothing leaks.
         ASSERT_EQ(c.messages.size(), 2u) << messagesText(c.messages);
         EXPECT_NE(c.messages[0].text.find("\"angle\": 1e39 is beyond"), std::string::npos);
         EXPECT_NE(c.messages[1].text.find("\"origin\": 1e300 is beyond the coordinate limit"),
                   std::string::npos);
         EXPECT_FALSE(c.messages[0].isError() || c.messages[1].isError());
         EXPECT_FALSE(c.level.leak);
         EXPECT_EQ(c.level.spawn.yaw, 0.0);
         EXPECT_TRUE(readLightKeys(c.level.mapEntities).points.empty());
     }},
    {"start_in_solid.map",
     [](const Compiled& c) {
         ASSERT_EQ(c.messages.size(), 1u) << messagesText(c.messages);
         EXPECT_NE(c.messages[0].text.find("this info_player_start is inside a solid"),
                   std::string::npos);
         EXPECT_FALSE(c.level.leak);
         EXPECT_NEAR(drawnTexture(c.level, "pillar").first, 4 * 64 * 64 + 64 * 64, 1e-9);
     }},
    {"start_outside.map",
     [](const Compiled& c) {
         ASSERT_EQ(c.messages.size(), 1u) << messagesText(c.messages);
         EXPECT_NE(c.messages[0].text.find("this info_player_start is outside the level"),
                   std::string::npos);
         EXPECT_FALSE(c.level.leak);
         EXPECT_NEAR(drawnTexture(c.level, "pillar").first, 4 * 64 * 64 + 64 * 64, 1e-9);
     }},
};

INSTANTIATE_TEST_SUITE_P(LevelCompilerTest, HostileMap, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             std::string name =
                                 info.param.file.substr(0, info.param.file.find('.'));
                             return name;
                         });

} // namespace
