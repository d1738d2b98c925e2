// Whole runs of sandrel-headless on a level file with images of its own: the wall in front of
// the start shows its image, from the folder a `textures` line names before the one beside the
// level, at the image's real size; a folder that cannot be read ends the run like a level file
// that does not load.
#include "HeadlessRun.h"
#include "support/TestRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The room's east wall names "Green_Wall"; its image lies beside the level as GREEN_WALL.TGA.
class LevelImagesRun : public HeadlessFrames {
protected:
    void SetUp() override {
        HeadlessFrames::SetUp();
        TestRoom room;
        room.east = "Green_Wall";
        fs::create_directories(directory.path() / "level" / "textures");
        directory.write("level/room.map", room.text());
        put("level/textures/GREEN_WALL.TGA", solidImage(8, 8, 30, 220, 40));
    }

    void put(const std::string& name, const Bytes& bytes) const {
        fs::create_directories((directory.path() / name).parent_path());
        writeFile(directory.path() / name, bytes);
    }

    // The start's first frames with a picture of frame 2, with a textures line per folder.
    HeadlessResult run(const std::vector<std::string>& folders) const {
        ScriptText script;
        script.setting("map level/room.map");
        for (const std::string& folder : folders) {
            script.setting("textures " + folder);
        }
        script.at(2, "screenshot shot.tga");
        script.dump(2);
        return runHeadless(script);
    }
};

// The centre of the picture: the middle of the east wall.
const std::uint8_t* centre(const Picture& picture) {
    return picture.at(picture.width / 2, picture.height / 2);
}

TEST_F(LevelImagesRun, TheWallInFrontOfTheStartShowsTheColourOfItsImage) {
    HeadlessResult result = run({});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    Picture picture = readScreenshot("shot.tga");
    ASSERT_TRUE(picture.valid());
    const std::uint8_t* green = centre(picture);
    EXPECT_GT(green[1], 60);
    EXPECT_GT(green[1], 2 * green[0]);
    EXPECT_GT(green[1], 2 * green[2]);

    // The folder named comes first: there the wall is blue.
    put("mine/green_wall.tga", solidImage(8, 8, 20, 40, 230));
    result = run({"mine"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    picture = readScreenshot("shot.tga");
    ASSERT_TRUE(picture.valid());
    const std::uint8_t* blue = centre(picture);
    EXPECT_GT(blue[2], 60);
    EXPECT_GT(blue[2], 2 * blue[0]);
    EXPECT_GT(blue[2], 2 * blue[1]);
}

// Of several textures lines the first folder that has the image wins, wherever the others are.
TEST_F(LevelImagesRun, SeveralFoldersOfImagesAreSearchedInTheOrderOfTheirLines) {
    put("blue/green_wall.tga", solidImage(8, 8, 20, 40, 230));
    put("red/Green_Wall.tga", solidImage(8, 8, 230, 30, 20));
    put("none/other.tga", solidImage(8, 8, 0, 0, 0));
    struct Case {
        std::vector<std::string> folders;
        int channel;
    };
    const Case cases[] = {
        {{"none", "blue", "red"}, 2},
        {{"red", "blue"}, 0},
        {{"none", "red"}, 0},
        {{"none"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders.front() + " … " + c.folders.back());
        const HeadlessResult result = run(c.folders);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.messageBoxes.empty());
        const Picture picture = readScreenshot("shot.tga");
        ASSERT_TRUE(picture.valid());
        const std::uint8_t* wall = centre(picture);
        for (int other = 0; other < 3; ++other) {
            if (other != c.channel) {
                EXPECT_GT(wall[c.channel], 2 * wall[other]) << other;
            }
        }
    }
}

// The east wall is 256 map units wide, 448 in front of the eye: seen across the middle of the
// picture, 140 pixels of it hold about 216 units. A 32-texel image of two stripes changes from
// black to white every 16 units there, a 128-texel one every 64.
TEST_F(LevelImagesRun, AnImageRepeatsAtItsRealSizeOnTheWall) {
    struct Case {
        int size;
        int fewest;
        int most;
    };
    for (const Case c : {Case{32, 12, 15}, Case{128, 3, 4}}) {
        SCOPED_TRACE(c.size);
        const std::string folder = "striped" + std::to_string(c.size);
        put(folder + "/green_wall.tga", stripedImage(c.size));
        const HeadlessResult result = run({folder});
        EXPECT_EQ(result.exitCode, 0);
        const Picture picture = readScreenshot("shot.tga");
        ASSERT_TRUE(picture.valid());
        const int y = picture.height / 2;
        const int first = picture.width / 2 - 70;
        const int last = picture.width / 2 + 70;
        int darkest = 255;
        int brightest = 0;
        for (int x = first; x <= last; ++x) {
            darkest = std::min<int>(darkest, picture.at(x, y)[1]);
            brightest = std::max<int>(brightest, picture.at(x, y)[1]);
        }
        ASSERT_GT(brightest - darkest, 60) << "stripes are seen";
        const int middle = (darkest + brightest) / 2;
        int changes = 0;
        for (int x = first + 1; x <= last; ++x) {
            changes += (picture.at(x - 1, y)[1] > middle) != (picture.at(x, y)[1] > middle);
        }
        EXPECT_GE(changes, c.fewest);
        EXPECT_LE(changes, c.most);
    }
}

TEST_F(LevelImagesRun, AFolderOfImagesThatCannotBeReadEndsTheRunWithItsMessageAndCodeOne) {
    fs::create_directories(directory.path() / "readable");
    for (const std::vector<std::string>& folders :
         {std::vector<std::string>{"no such folder"},
          std::vector<std::string>{"readable", "no such folder", "readable"}}) {
        SCOPED_TRACE(folders.size());
        fs::remove(directory.path() / "log.txt");
        const HeadlessResult result = run(folders);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.messageBoxes,
                  std::vector<std::string>{"message-box: Error: no such folder: cannot open the "
                                           "textures folder (No such file or directory)"});
        EXPECT_TRUE(result.dumps.empty());
        EXPECT_EQ(lines(directory.read("log.txt")),
                  std::vector<std::string>{"--- End of Program ---"});
    }
}

} // namespace
