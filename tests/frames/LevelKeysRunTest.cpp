// Whole runs of sandrel-headless on a level file, about the keys a level's author sees it with:
// F12 writes the frame as <level>-NNN.png, F4 starts and stops walk mode (the dump's "walk"),
// F3 adds the map position to the HUD, and the wireframe view draws the triangles' edges.
#include "HeadlessRun.h"
#include "images/Png.h"
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string TWO_ROOMS = std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";

RgbaImage readBack(const std::string& name) {
    RgbaImage image;
    std::string reason;
    EXPECT_TRUE(readPng(name, image, reason)) << reason;
    return image;
}

int differingPixels(const RgbaImage& a, const RgbaImage& b) {
    int count = 0;
    for (std::size_t i = 0; i + 3 < std::min(a.rgba.size(), b.rgba.size()); i += 4) {
        count += std::equal(&a.rgba[i], &a.rgba[i + 3], &b.rgba[i]) ? 0 : 1;
    }
    return count;
}

// Two presses of F12, with "-001" taken already: the pictures go to the first free numbers,
// "-000" then "-002", each the frame after the press as the script's own picture of that frame
// shows it, and each is named on standard output.
TEST_F(HeadlessFrames, F12WritesTheFrameAsTheLevelsNextFreePicture) {
    directory.write("two_rooms-001.png", "taken");
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.hold("F12", 2, 3);
    script.at(3, "screenshot first.png");
    script.hold("F12", 5, 6);
    script.turn(5, 1, 40, 0);
    script.at(6, "screenshot second.png");
    script.dump(7);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.otherLines,
              (std::vector<std::string>{"Screenshot written: two_rooms-000.png",
                                        "Screenshot written: two_rooms-002.png"}));
    EXPECT_EQ(directory.read("two_rooms-001.png"), "taken");
    EXPECT_FALSE(fs::exists("two_rooms-003.png"));
    const RgbaImage first = readBack("two_rooms-000.png");
    const RgbaImage second = readBack("two_rooms-002.png");
    ASSERT_EQ(first.width, script.width());
    ASSERT_EQ(first.height, script.height());
    EXPECT_EQ(differingPixels(first, readBack("first.png")), 0);
    EXPECT_EQ(differingPixels(second, readBack("second.png")), 0);
    EXPECT_GT(differingPixels(first, second), script.width() * script.height() / 10);
}

// The built-in level has no use for the level keys: no picture, no walking.
TEST_F(HeadlessFrames, TheBuiltInLevelIgnoresF3F4AndF12) {
    ScriptText script;
    script.hold("F12", 2, 3);
    script.hold("F4", 2, 3);
    script.hold("F3", 2, 3);
    script.dump(4);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.dump(4)["walk"].boolean());
    EXPECT_FALSE(result.dump(4).has("mapPosition"));
    EXPECT_TRUE(result.otherLines.empty());
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
    }
}

// F4 walks and walks no more; a pose lands where it says in map coordinates, and in walk mode
// the body set down there falls until its eye is 46 units above the floor.
TEST_F(HeadlessFrames, F4SwitchesWalkModeAndTheDumpSaysWhereTheEyeIsInTheMap) {
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.at(2, "pose 100 50 100 0 0");
    script.dump(2);
    script.hold("F4", 3, 4);
    script.dump(4);
    script.at(5, "pose 100 50 100 0 0");
    script.dump(60);
    script.hold("F4", 61, 62);
    script.dump(62);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_FALSE(result.dump(2)["walk"].boolean());
    const Vec3 posed = vec3(result.dump(2)["mapPosition"]);
    EXPECT_NEAR(posed.x, 100.0, 1e-3);
    EXPECT_NEAR(posed.y, 50.0, 1e-3);
    EXPECT_NEAR(posed.z, 100.0, 1e-3);
    EXPECT_TRUE(result.dump(4)["walk"].boolean());
    const Vec3 landed = vec3(result.dump(60)["mapPosition"]);
    EXPECT_NEAR(landed.x, 100.0, 1e-3);
    EXPECT_NEAR(landed.z, EYE_HEIGHT, 0.5);
    EXPECT_FALSE(result.dump(62)["walk"].boolean());
    EXPECT_NEAR(vec3(result.dump(62)["mapPosition"]).z, landed.z, 1e-3);
}

// F3 adds a line to the HUD: the pictures with and without it differ in its top-left corner
// only.
TEST_F(HeadlessFrames, F3ShowsTheMapPositionOnTheHud) {
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.at(2, "screenshot without.png");
    script.hold("F3", 2, 3);
    script.at(3, "screenshot with.png");
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    const RgbaImage without = readBack("without.png");
    const RgbaImage with = readBack("with.png");
    ASSERT_EQ(without.width, with.width);
    int left = 0;
    int right = 0;
    for (int y = 0; y < with.height; ++y) {
        for (int x = 0; x < with.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * with.width + x) * 4;
            if (!std::equal(&with.rgba[i], &with.rgba[i + 3], &without.rgba[i])) {
                (x < with.width / 2 && y < with.height / 2 ? left : right) += 1;
            }
        }
    }
    EXPECT_GT(left, 50);
    EXPECT_EQ(right, 0);
}

// The wireframe view: white edges over black, where the textures view of the same pose shows
// the walls' images (the normal view of this room is dark: its one light is in the other room).
TEST_F(HeadlessFrames, TheWireframeViewDrawsEdgesOverBlack) {
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.at(2, "view textures");
    script.at(2, "screenshot textures.png");
    script.at(3, "view wireframe");
    script.at(3, "screenshot wireframe.png");
    script.dump(3);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.dump(3)["view"].string(), "wireframe");
    const auto count = [](const RgbaImage& image, auto test) {
        int n = 0;
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
            n += test(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]) ? 1 : 0;
        }
        return n;
    };
    const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    const auto black = [](int r, int g, int b) { return r + g + b == 0; };
    const RgbaImage wireframe = readBack("wireframe.png");
    const RgbaImage textures = readBack("textures.png");
    const int pixels = wireframe.width * wireframe.height;
    EXPECT_GT(count(wireframe, white), pixels / 200);
    EXPECT_GT(count(wireframe, black), pixels / 2);
    EXPECT_LT(count(textures, black), pixels / 20);
}

} // namespace
