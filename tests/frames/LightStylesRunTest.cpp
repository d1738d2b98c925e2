// A level file's animated light on screen: sandrel-headless plays a room whose only light has a
// style, in the lighting view, and the same pose shows other light at another time of the clock,
// unless the script holds the styles steady.
#include "HeadlessRun.h"
#include "level/LevelFile.h"
#include "support/TestRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Frames of 20 ms: passes 10 and 40 lie at different tenths of a second, different steps of
// every pattern.
constexpr int EARLY_FRAME = 10;
constexpr int LATE_FRAME = 40;

// A closed room with a dim floor of light and one light of style 1, not so bright that its light
// saturates the lighting view's picture.
std::string styledRoom() {
    TestRoom room;
    room.minimumLight = "8";
    room.lit = false;
    room.entities = {
        {{{"classname", "light"}, {"origin", "384 128 64"}, {"light", "200"}, {"style", "1"}},
         {},
         {}}};
    return room.text();
}

// Rows from the top that the HUD's lines may reach: its frame rate changes between any two
// frames.
constexpr int BELOW_HUD = 60;

int largestDifference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (int y = BELOW_HUD; y < a.height && y < b.height; ++y) {
        for (int x = 0; x < a.width && x < b.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(a.at(x, y)[c] - b.at(x, y)[c]));
            }
        }
    }
    return largest;
}

class LightStylesRun : public HeadlessFrames {
protected:
    void SetUp() override {
        HeadlessFrames::SetUp();
        directory.write("styled.map", styledRoom());
        LevelFile file;
        World world;
        ASSERT_TRUE(buildLevelFile({(directory.path() / "styled.map").string(), {}}, world, file));
        const bool layered = !file.lightmaps.styled.empty();
        releaseWorld(world);
        if (!layered) {
            GTEST_SKIP() << "the bake puts no styled light into layers of its own yet";
        }
    }

    // The two frames' pictures of the room from its start, styles steady or animated.
    void drawTwice(bool steady, Picture& early, Picture& late) {
        ScriptText script;
        script.setting("map styled.map");
        script.at(1, "view lighting");
        script.at(1, steady ? "styles steady" : "styles animated");
        script.at(EARLY_FRAME, "screenshot early.tga");
        script.at(LATE_FRAME, "screenshot late.tga");
        const HeadlessResult result = runHeadless(script);
        ASSERT_EQ(result.exitCode, 0);
        early = readScreenshot("early.tga");
        late = readScreenshot("late.tga");
        ASSERT_TRUE(early.valid() && late.valid());
    }
};

TEST_F(LightStylesRun, AStyledLightChangesFromFrameToFrameUnlessHeldSteady) {
    Picture early;
    Picture late;
    drawTwice(false, early, late);
    EXPECT_GT(largestDifference(early, late), 8);
    drawTwice(true, early, late);
    EXPECT_EQ(largestDifference(early, late), 0);
}

} // namespace
