// Whole runs of sandrel-headless on a small level whose textures come from an archive and a
// palette of its own: the test room (support/TestRoom.h) names its textures in room.wad beside
// it, and palette.lmp gives every index a colour the pictures can tell apart. Each test puts one
// special surface in front of the start — a fence, the sky, water, fullbright texels, an
// animation — and reads the picture.
#include "HeadlessRun.h"
#include "support/TestRoom.h"
#include "support/WadWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The palette's colours by index; the rest are black.
constexpr std::uint8_t BLACK = 0;
constexpr std::uint8_t RED = 1;
constexpr std::uint8_t GREEN = 2;
constexpr std::uint8_t BLUE = 3;
constexpr std::uint8_t WHITE = 4;
// A fullbright colour: drawn as it is whatever the light.
constexpr std::uint8_t BRIGHT_YELLOW = 230;
constexpr std::uint8_t HOLE = FENCE_INDEX;

Palette testPalette() {
    Palette palette;
    const auto set = [&](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        palette.rgb[3 * index] = r;
        palette.rgb[3 * index + 1] = g;
        palette.rgb[3 * index + 2] = b;
    };
    set(RED, 220, 20, 20);
    set(GREEN, 20, 220, 20);
    set(BLUE, 20, 20, 220);
    set(WHITE, 230, 230, 230);
    set(BRIGHT_YELLOW, 240, 240, 20);
    set(HOLE, 240, 20, 240);
    return palette;
}

WadTexture solidTexture(const std::string& name, std::uint8_t index, int size = 16) {
    WadTexture texture = patternTexture(name, size, size);
    std::fill(texture.pixels.begin(), texture.pixels.end(), index);
    return texture;
}

// Left half one index, right half another.
WadTexture halvesTexture(const std::string& name, std::uint8_t left, std::uint8_t right,
                         int width = 64, int height = 64) {
    WadTexture texture = patternTexture(name, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texture.pixels[static_cast<size_t>(y * width + x)] = x < width / 2 ? left : right;
        }
    }
    return texture;
}

// Upright stripes of two indices, stripe texels wide.
WadTexture stripedTexture(const std::string& name, std::uint8_t a, std::uint8_t b, int stripe) {
    WadTexture texture = patternTexture(name, 64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            texture.pixels[static_cast<size_t>(y * 64 + x)] = (x / stripe) % 2 ? b : a;
        }
    }
    return texture;
}

enum class Colour { Black, Red, Green, Blue, White, Yellow, Other };

Colour colourOf(const std::uint8_t* p) {
    const auto high = [](int v) { return v > 120; };
    const auto low = [](int v) { return v < 60; };
    if (low(p[0]) && low(p[1]) && low(p[2])) {
        return Colour::Black;
    }
    if (high(p[0]) && high(p[1]) && high(p[2])) {
        return Colour::White;
    }
    if (high(p[0]) && high(p[1]) && low(p[2])) {
        return Colour::Yellow;
    }
    if (high(p[0]) && low(p[1]) && low(p[2])) {
        return Colour::Red;
    }
    if (low(p[0]) && high(p[1]) && low(p[2])) {
        return Colour::Green;
    }
    if (low(p[0]) && low(p[1]) && high(p[2])) {
        return Colour::Blue;
    }
    return Colour::Other;
}

class LevelArchiveRun : public HeadlessFrames {
protected:
    void SetUp() override {
        HeadlessFrames::SetUp();
        fs::create_directories(directory.path() / "level");
        const Palette palette = testPalette();
        writeFile(directory.path() / "level" / "palette.lmp",
                  Bytes(palette.rgb.begin(), palette.rgb.end()));
        room.floor = "floor_green";
        room.ceiling = "ceiling_white";
        room.west = room.south = room.north = "wall_white";
        room.east = "wall_red";
        room.worldKeys = {{"wad", "room.wad"}};
        textures = {solidTexture("floor_green", GREEN), solidTexture("ceiling_white", WHITE),
                    solidTexture("wall_white", WHITE), solidTexture("wall_red", RED)};
    }

    // Writes the level and its archive and runs: a picture of pass 2 in the textures view
    // unless normal, more pictures at the passes given.
    HeadlessResult run(const std::vector<std::string>& frameLines, bool normal = false,
                       const std::vector<int>& shots = {2}) {
        directory.write("level/room.map", room.text());
        EXPECT_TRUE(
            writeWad(directory.path() / "level" / "room.wad", makeWad(WadFormat::Quake, textures)));
        ScriptText script;
        script.setting("map level/room.map");
        for (const std::string& line : frameLines) {
            script.at(1, line);
        }
        script.at(1, normal ? "view normal" : "view textures");
        for (const int shot : shots) {
            script.at(shot, "screenshot shot" + std::to_string(shot) + ".tga");
        }
        return runHeadless(script);
    }

    Picture shot(int pass = 2) const {
        return readScreenshot("shot" + std::to_string(pass) + ".tga");
    }

    TestRoom room;
    std::vector<WadTexture> textures;
};

TEST_F(LevelArchiveRun, TheRoomShowsTheColoursOfItsArchiveThroughItsPalette) {
    const HeadlessResult result = run({});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    EXPECT_EQ(colourOf(picture.at(picture.width / 2, picture.height / 2)), Colour::Red);
    EXPECT_EQ(colourOf(picture.at(picture.width / 2, picture.height - 3)), Colour::Green);
    EXPECT_EQ(colourOf(picture.at(picture.width / 2, 2)), Colour::White);
}

// A fence slab across the room: its left half holes (index 255), its right half blue. Through
// the holes the red east wall shows; nothing of the hole colour does.
TEST_F(LevelArchiveRun, AFencesHolesShowWhatLiesBehindIt) {
    MapEntity fence;
    fence.keys = {{"classname", "func_wall"}};
    fence.brushes = {boxBrush({256, 0, 0}, {260, 256, 128}, "{grate", false)};
    room.entities.push_back(fence);
    textures.push_back(halvesTexture("{grate", HOLE, BLUE, 32, 32));
    ASSERT_EQ(run({}).exitCode, 0);
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    int red = 0;
    int blue = 0;
    int hole = 0;
    for (int x = 0; x < picture.width; x += 2) {
        const std::uint8_t* p = picture.at(x, picture.height / 2);
        const Colour c = colourOf(p);
        red += c == Colour::Red;
        blue += c == Colour::Blue;
        hole += p[0] > 150 && p[1] < 100 && p[2] > 150;
    }
    EXPECT_GT(red, picture.width / 10);
    EXPECT_GT(blue, picture.width / 10);
    EXPECT_EQ(hole, 0);
}

// The ceiling is sky: its right half the far layer (blue), its left half the near layer (white
// stripes on clear index 0). Looking up shows both, unlit in a room without light, and the
// layers move between two moments.
TEST_F(LevelArchiveRun, TheSkyShowsBothLayersUnlitAndScrolls) {
    room.ceiling = "sky_test";
    room.lit = false;
    room.worldKeys.push_back({"light", "0"});
    WadTexture sky = patternTexture("sky_test", 64, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x) {
            sky.pixels[static_cast<size_t>(y * 64 + x)] =
                x >= 32 ? BLUE : ((x / 4) % 2 ? WHITE : BLACK);
        }
    }
    textures.push_back(sky);
    const HeadlessResult result = run({"pose 256 128 64 0 80"}, true, {2, 40});
    ASSERT_EQ(result.exitCode, 0);
    const Picture first = shot(2);
    const Picture later = shot(40);
    ASSERT_TRUE(first.valid() && later.valid());
    int blue = 0;
    int white = 0;
    int changed = 0;
    for (int y = 60; y < first.height; y += 3) {
        for (int x = 0; x < first.width; x += 3) {
            const Colour c = colourOf(first.at(x, y));
            blue += c == Colour::Blue;
            white += c == Colour::White;
            changed += c != colourOf(later.at(x, y));
        }
    }
    EXPECT_GT(blue, 100);
    EXPECT_GT(white, 100);
    EXPECT_GT(changed, 100);
}

// A pool of water over the green floor, seen from above: translucent at _wateralpha 0.5 the
// floor shows through its blue and red stripes, and the waves move them between two moments.
TEST_F(LevelArchiveRun, WaterIsTranslucentAndWaves) {
    room.worldKeys.push_back({"_wateralpha", "0.5"});
    room.inside.push_back(boxBrush({128, 0, 0}, {512, 256, 32}, "*water_test", false));
    textures.push_back(stripedTexture("*water_test", BLUE, RED, 8));
    const HeadlessResult result = run({"pose 128 128 96 0 -60"}, false, {2, 30});
    ASSERT_EQ(result.exitCode, 0);
    const Picture first = shot(2);
    const Picture later = shot(30);
    ASSERT_TRUE(first.valid() && later.valid());
    int mixed = 0;
    int changed = 0;
    for (int y = first.height / 2; y < first.height; y += 3) {
        for (int x = 0; x < first.width; x += 3) {
            const std::uint8_t* p = first.at(x, y);
            // Green of the floor under blue or red water: both show.
            mixed += p[1] > 50 && p[1] < 200 && (p[0] > 50 || p[2] > 50);
            const std::uint8_t* q = later.at(x, y);
            changed += std::abs(p[0] - q[0]) > 30;
        }
    }
    EXPECT_GT(mixed, 500);
    EXPECT_GT(changed, 100);
}

// In a room without light one half of the east wall (one repeat of its image) is fullbright
// yellow, the other red: the lightmap darkens the red to black, the yellow keeps its colour.
TEST_F(LevelArchiveRun, FullbrightTexelsKeepTheirColourInTheDark) {
    room.lit = false;
    room.worldKeys.push_back({"light", "0"});
    textures.push_back(halvesTexture("wall_bright", BRIGHT_YELLOW, RED, 256, 128));
    room.east = "wall_bright";
    ASSERT_EQ(run({"pose 256 128 64 0 0"}, true).exitCode, 0);
    const Picture picture = shot();
    ASSERT_TRUE(picture.valid());
    const int y = picture.height / 2;
    const Colour left = colourOf(picture.at(picture.width / 2 - 40, y));
    const Colour right = colourOf(picture.at(picture.width / 2 + 40, y));
    EXPECT_TRUE((left == Colour::Yellow && right == Colour::Black) ||
                (left == Colour::Black && right == Colour::Yellow))
        << int(left) << " " << int(right);
}

// The east wall is frame 0 of an animation (red) whose frame 1 is green: five frames a second,
// so 0.1 s in it shows red and 0.3 s in green.
TEST_F(LevelArchiveRun, AnAnimatedTextureCyclesItsFramesFiveTimesASecond) {
    room.east = "+0flash";
    textures.push_back(solidTexture("+0flash", RED));
    textures.push_back(solidTexture("+1flash", GREEN));
    ASSERT_EQ(run({}, false, {5, 15}).exitCode, 0);
    const Picture early = shot(5);
    const Picture late = shot(15);
    ASSERT_TRUE(early.valid() && late.valid());
    EXPECT_EQ(colourOf(early.at(early.width / 2, early.height / 2)), Colour::Red);
    EXPECT_EQ(colourOf(late.at(late.width / 2, late.height / 2)), Colour::Green);
}

} // namespace
