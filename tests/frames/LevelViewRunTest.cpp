// Whole runs of sandrel-headless on level files, about how far and how they are seen: the view
// a script line or F2 sets (and whether the light styles hold still), the far wall of a level
// longer than the built-in level's far distance, and a timed turn (timerefresh) that prints how
// long its frames took.
#include "HeadlessRun.h"
#include "app/HeadlessRunner.h"
#include "app/MapLevel.h"
#include "support/TestRoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

namespace {

const std::string TWO_ROOMS = std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";

TEST_F(HeadlessFrames, TheViewOfALevelFileIsSetByAScriptLineOrSteppedByF2) {
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.dump(1);
    script.at(2, "view textures");
    script.dump(2);
    // Read after frame 3's pictures, F2 changes the view from frame 4 on.
    script.at(3, "key down F2");
    script.dump(3);
    script.at(4, "key up F2");
    script.dump(4);
    script.at(5, "view textures");
    script.at(5, "view normal");
    script.dump(5);
    script.at(6, "view lighting");
    script.at(6, "styles steady");
    script.dump(6);
    script.at(7, "view wireframe");
    script.dump(7);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 7u);
    const char* expected[] = {"normal", "textures", "textures", "lighting",
                              "normal", "lighting", "wireframe"};
    for (int frame = 1; frame <= 7; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(result.dump(frame)["view"].string(), expected[frame - 1]);
        EXPECT_EQ(result.dump(frame)["styles"].string(), frame < 6 ? "animated" : "steady");
    }
}

TEST_F(HeadlessFrames, TheBuiltInLevelHasNoViewInItsDump) {
    ScriptText script;
    script.at(1, "key down F2");
    script.dump(2);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_FALSE(result.dumps[0].has("view"));
    EXPECT_TRUE(result.dumps[0].has("stepSize"));
}

// A corridor 6,400 map units long (800 world units, past the built-in level's far distance of
// 500), lit evenly, with a pillar along its side 600 world units out, so that the far end lies in
// other leaves than the start: the portal walk must reach them as well as the projection.
std::string longCorridor() {
    constexpr double LENGTH = 6400;
    MapFile map;
    MapEntity& world = map.entities.emplace_back();
    world.keys = {{"classname", "worldspawn"}, {"_minlight", "160"}};
    world.brushes = {
        boxBrush({-16, -16, -16}, {LENGTH + 16, 272, 0}, "floor", false),
        boxBrush({-16, -16, 128}, {LENGTH + 16, 272, 144}, "ceiling", false),
        boxBrush({-16, -16, 0}, {0, 272, 128}, "wall", false),
        boxBrush({LENGTH, -16, 0}, {LENGTH + 16, 272, 128}, "wall", false),
        boxBrush({0, -16, 0}, {LENGTH, 0, 128}, "wall", false),
        boxBrush({0, 256, 0}, {LENGTH, 272, 128}, "wall", false),
        boxBrush({4800, 0, 0}, {4864, 48, 128}, "wall", false),
    };
    map.entities.push_back(
        {{{"classname", "info_player_start"}, {"origin", "64 128 24"}, {"angle", "0"}}, {}, {}});
    return writeMap(map);
}

TEST_F(HeadlessFrames, TheFarWallOfALevelLongerThanTheBuiltInFarDistanceIsDrawn) {
    directory.write("corridor.map", longCorridor());
    ScriptText script;
    script.setting("map corridor.map");
    script.at(2, "screenshot far.tga");
    // Turned round, the near wall behind the start fills the middle of the picture.
    script.at(3, "pose 64 128 70 180 0");
    script.at(3, "screenshot near.tga");
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    const Picture far = readScreenshot("far.tga");
    const Picture near = readScreenshot("near.tga");
    ASSERT_TRUE(far.valid());
    ASSERT_TRUE(near.valid());
    // The far wall is about 6 pixels tall in the middle of a 240-pixel picture.
    const std::uint8_t* farWall = far.at(far.width / 2, far.height / 2);
    const std::uint8_t* nearWall = near.at(near.width / 2, near.height / 2);
    const int nearBrightness = nearWall[0] + nearWall[1] + nearWall[2];
    ASSERT_GT(nearBrightness, 60) << "the wall is lit";
    EXPECT_GT(farWall[0] + farWall[1] + farWall[2], nearBrightness / 3)
        << "the far wall is drawn, not the clear colour";
}

TEST(TimeRefresh, ATurnGrowsTheYawAndKeepsThePitch) {
    for (const float pitch : {0.0f, -30.0f, 45.0f}) {
        for (const float yaw : {0.0f, 37.0f, 270.0f}) {
            for (const float turn : {2.8125f, 90.0f, 180.0f, 360.0f}) {
                SCOPED_TRACE(std::to_string(yaw) + " " + std::to_string(pitch) + " " +
                             std::to_string(turn));
                const Quaternion turned = turnedAboutVertical(mapFacing(yaw, pitch), turn);
                const Quaternion expected = mapFacing(yaw + turn, pitch);
                // q and −q are the same orientation.
                const float sign = turned.w * expected.w + turned.x * expected.x +
                                               turned.y * expected.y + turned.z * expected.z <
                                           0.0f
                                       ? -1.0f
                                       : 1.0f;
                EXPECT_NEAR(turned.x, sign * expected.x, 1e-5f);
                EXPECT_NEAR(turned.y, sign * expected.y, 1e-5f);
                EXPECT_NEAR(turned.z, sign * expected.z, 1e-5f);
                EXPECT_NEAR(turned.w, sign * expected.w, 1e-5f);
            }
        }
    }
}

TEST_F(HeadlessFrames, TimeRefreshPrintsOneLineForItsFramesAndLeavesTheCameraAsItWas) {
    ScriptText script;
    script.setting("map " + TWO_ROOMS);
    script.at(2, "pose 64 96 70 30 -10");
    script.dump(2);
    script.at(2, "timerefresh");
    script.dump(3);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.otherLines.size(), 1u);
    const std::regex line(R"(timerefresh: 128 frames, ([0-9]+\.[0-9]+) seconds, )"
                          R"(([0-9]+\.[0-9]+) ms a frame)");
    std::smatch numbers;
    ASSERT_TRUE(std::regex_match(result.otherLines[0], numbers, line)) << result.otherLines[0];
    const double seconds = std::stod(numbers[1]);
    const double perFrame = std::stod(numbers[2]);
    EXPECT_GT(seconds, 0.0);
    EXPECT_NEAR(perFrame, 1000.0 * seconds / 128.0, 0.01 + 1.0 / 128.0);
    // The turn ends where it began: the next frame's camera is the posed one.
    ASSERT_EQ(result.dumps.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(result.dump(3)["position"][i].number(), result.dump(2)["position"][i].number(),
                    1e-4);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(result.dump(3)["orientation"][i].number(),
                    result.dump(2)["orientation"][i].number(), 1e-6);
    }
}

} // namespace
