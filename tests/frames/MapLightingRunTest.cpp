// A level file's lightmaps on screen: sandrel-headless plays tests/level/maps/lit_pillar.map
// with plain grey images in place of the built-in surfaces, so that the picture shows the light
// alone. From the start between the pillar and room A's east wall, facing that wall, the pillar's
// shadow darkens the middle of the wall down to the level's ambient floor, the light falls
// smoothly across every triangle edge on it, and nothing is written to images/.
#include "HeadlessRun.h"

#include "lighting/TgaWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int IMAGE_SIZE = 64;
// The grey of the stand-in images: the lightmap blend doubles it at a lumel of 128.
constexpr std::uint8_t GREY = 100;

void writeGreyImage(const fs::path& path) {
    std::vector<std::uint8_t> pixels(IMAGE_SIZE * IMAGE_SIZE * 3, GREY);
    ASSERT_TRUE(writeTGA(path.string().c_str(), IMAGE_SIZE, IMAGE_SIZE, 24, pixels.data()));
}

int red(const Picture& picture, int x, int y) {
    return picture.at(x, y)[0];
}

} // namespace

TEST_F(HeadlessFrames, ALevelFilesLightsShadeItsWallsOnScreenWithoutSeams) {
    for (const char* name : {"floor.tga", "roof.tga", "wall.tga"}) {
        writeGreyImage(directory.path() / name);
    }
    ScriptText script;
    script.setting("map " + std::string(SANDREL_TEST_MAPS) + "/lit_pillar.map");
    script.at(2, "screenshot lit.tga");
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    // The lightmaps stay in memory.
    EXPECT_FALSE(fs::exists(directory.path() / "images"));

    const Picture picture = readScreenshot("lit.tga");
    ASSERT_EQ(picture.width, script.width());
    ASSERT_EQ(picture.height, script.height());
    // The wall fills the rows from below the HUD's text to above the floor (which starts about
    // 207 rows down); the shadow spans about the middle half of them.
    const int top = 60;
    const int bottom = 195;
    const int middle = picture.width / 2;
    // The map's ambient floor of 20 on grey 100, doubled: 15.7.
    const int shadow = 2 * GREY * 20 / 255;
    for (int y = top; y <= bottom; y += 15) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(red(picture, middle, y), shadow, 2);
        EXPECT_GT(red(picture, 5, y), 8 * shadow);
        EXPECT_GT(red(picture, picture.width - 6, y), 8 * shadow);
    }
    // Light that changes from one pixel to the next by more than a shadow's soft edge does would
    // be a seam: a triangle reading another part of the page, or an edge lumel that looked out of
    // the face.
    int steepest = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x + 1 < picture.width; ++x) {
            steepest = std::max(steepest, std::abs(red(picture, x + 1, y) - red(picture, x, y)));
            if (y < bottom) {
                steepest =
                    std::max(steepest, std::abs(red(picture, x, y + 1) - red(picture, x, y)));
            }
        }
    }
    EXPECT_LE(steepest, 10);
}
