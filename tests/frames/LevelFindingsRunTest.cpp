// Whole runs of sandrel-headless on level files with something to report: the compiler's
// messages on standard error as compilers print them, the leak's point file beside the level, the
// leak's line in the view and the messages over it until F1 hides them. Each test copies its maps
// into its own directory: nothing is written beside the maps of the checkout.
#include "HeadlessRun.h"
#include "level/LevelCompiler.h"
#include "level/PointFile.h"
#include "render/LeakDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string LEAK_WARNING = "box_hole.map:87:1: warning: leak: the outside is reached from "
                                 "this info_player_start through 3 openings; the level is kept "
                                 "whole";

std::string testMap(const std::string& name) {
    std::ifstream file(std::string(SANDREL_TEST_MAPS) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The lines of the run's standard error that are messages: a sanitizer build adds its report.
std::vector<std::string> messageLines(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : lines(text)) {
        if (line.find(": warning: ") != std::string::npos ||
            line.find(": error: ") != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

ScriptText playing(const std::string& map, int width = 320, int height = 240) {
    ScriptText script(width, height);
    script.setting("map " + map);
    script.dump(1);
    return script;
}

bool sameColour(const std::uint8_t* pixel, const unsigned char colour[3]) {
    return pixel[0] == colour[0] && pixel[1] == colour[1] && pixel[2] == colour[2];
}

// The columns of the picture's pixels of that colour.
std::vector<int> columnsOf(const Picture& picture, const unsigned char colour[3]) {
    std::vector<int> columns;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (sameColour(picture.at(x, y), colour)) {
                columns.push_back(x);
            }
        }
    }
    return columns;
}

// Pixels that differ between two pictures of one size, from row `top` down.
std::vector<std::pair<int, int>> differences(const Picture& a, const Picture& b, int top) {
    std::vector<std::pair<int, int>> found;
    for (int y = top; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!std::equal(a.at(x, y), a.at(x, y) + 3, b.at(x, y))) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

TEST_F(HeadlessFrames, ALeakingLevelPrintsItsWarningAndWritesItsPointFileBesideIt) {
    directory.write("box_hole.map", testMap("box_hole.map"));
    const HeadlessResult result = runHeadless(playing("box_hole.map"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_EQ(messageLines(directory.read("stderr.txt")), std::vector<std::string>{LEAK_WARNING});

    CompiledLevel level;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(compileMapFile("box_hole.map", level, messages));
    ASSERT_TRUE(level.leak);
    const std::vector<Vector3d>& path = level.leak->path;
    EXPECT_EQ(directory.read("box_hole.pts"), pointFileText(pointFilePoints(path)));
    // Read back as an editor reads it: the first point at the start, the last outside, a point
    // every 8 units or closer.
    std::vector<Vector3d> points;
    std::istringstream text(directory.read("box_hole.pts"));
    for (Vector3d p; text >> p.x >> p.y >> p.z;) {
        points.push_back(p);
    }
    ASSERT_GE(points.size(), path.size());
    EXPECT_LT(length(points.front() - path.front()), 1e-3);
    EXPECT_LT(length(points.back() - path.back()), 1e-3);
    EXPECT_GT(points.back().x, 272.0);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        EXPECT_LE(length(points[i + 1] - points[i]), POINT_FILE_SPACING + 1e-2) << i;
    }
}

TEST_F(HeadlessFrames, ASealedLevelRemovesThePointFileItsLeakLeft) {
    directory.write("two_rooms.map", testMap("two_rooms.map"));
    directory.write("two_rooms.pts", "0 0 0\n8 0 0\n");
    const HeadlessResult result = runHeadless(playing("two_rooms.map"));
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_FALSE(fs::exists(directory.path() / "two_rooms.pts"));
    EXPECT_TRUE(messageLines(directory.read("stderr.txt")).empty());
}

TEST_F(HeadlessFrames, APointFileThatCannotBeWrittenIsAWarningAndTheLevelPlays) {
    directory.write("box_hole.map", testMap("box_hole.map"));
    // A folder in the file's place: it cannot be written, whoever runs the test.
    fs::create_directories(directory.path() / "box_hole.pts" / "kept");
    const HeadlessResult result = runHeadless(playing("box_hole.map"));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_EQ(
        messageLines(directory.read("stderr.txt")),
        (std::vector<std::string>{
            LEAK_WARNING, "box_hole.pts: warning: cannot write the point file (Is a directory)"}));
    EXPECT_TRUE(fs::is_directory(directory.path() / "box_hole.pts" / "kept"));
}

TEST_F(HeadlessFrames, TheLeakIsDrawnWhereItIsSeenAndThroughTheWallsThatHideIt) {
    directory.write("box_hole.map", testMap("box_hole.map"));
    ScriptText script = playing("box_hole.map");
    // Behind the start, looking along the leak through the hole in the east wall: all of it is
    // in sight.
    script.at(2, "pose 32 128 40 0 0");
    script.at(2, "screenshot along.tga");
    // From the south-west corner, looking north-east at the hole: the part beyond the wall is
    // seen through the hole, and farther out the wall hides it.
    script.at(3, "pose 128 16 64 30 0");
    script.at(3, "screenshot aslant.tga");
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);

    const Picture along = readScreenshot("along.tga");
    ASSERT_TRUE(along.valid());
    const std::vector<int> seen = columnsOf(along, LEAK_SEEN_COLOUR);
    EXPECT_GT(seen.size(), 200u);
    EXPECT_TRUE(columnsOf(along, LEAK_HIDDEN_COLOUR).empty());
    // The line runs straight ahead, down the middle of the view.
    for (const int x : seen) {
        EXPECT_NEAR(x, along.width / 2, 3);
    }

    const Picture aslant = readScreenshot("aslant.tga");
    ASSERT_TRUE(aslant.valid());
    const std::vector<int> seenAslant = columnsOf(aslant, LEAK_SEEN_COLOUR);
    const std::vector<int> hidden = columnsOf(aslant, LEAK_HIDDEN_COLOUR);
    EXPECT_GT(seenAslant.size(), 200u);
    EXPECT_GT(hidden.size(), 30u);
    // The hidden part is the far end, right of all that is seen.
    ASSERT_FALSE(seenAslant.empty() || hidden.empty());
    EXPECT_LE(*std::max_element(seenAslant.begin(), seenAslant.end()),
              *std::min_element(hidden.begin(), hidden.end()) + 1);
}

TEST_F(HeadlessFrames, TheMessagesAreShownOverTheViewUntilF1HidesThem) {
    directory.write("box_hole.map", testMap("box_hole.map"));
    ScriptText script = playing("box_hole.map", 640, 480);
    script.at(1, "pose 128 16 64 30 0");
    script.at(2, "screenshot shown.tga");
    script.hold("F1", 3, 4);
    script.at(5, "screenshot hidden.tga");
    script.hold("F1", 6, 7);
    script.at(8, "screenshot again.tga");
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    const Picture shown = readScreenshot("shown.tga");
    const Picture hidden = readScreenshot("hidden.tga");
    const Picture again = readScreenshot("again.tga");
    ASSERT_TRUE(shown.valid() && hidden.valid() && again.valid());

    // Below the HUD's lines (whose frame rate may change) only the one line of the leak's
    // warning comes and goes: rows 89 to 100 of 480 with the descenders, under the HUD.
    constexpr int BELOW_HUD = 60;
    const std::vector<std::pair<int, int>> text = differences(shown, hidden, BELOW_HUD);
    EXPECT_GT(text.size(), 300u);
    int warm = 0;
    for (const auto& [x, y] : text) {
        EXPECT_GE(y, 85);
        EXPECT_LT(y, 105);
        const std::uint8_t* pixel = shown.at(x, y);
        // A warning's colour: red and green well over blue.
        warm += pixel[0] > pixel[2] + 40 && pixel[1] > pixel[2] + 20 ? 1 : 0;
    }
    EXPECT_GT(warm, static_cast<int>(text.size()) / 2);
    // F1 again brings them back as they were.
    EXPECT_TRUE(differences(shown, again, BELOW_HUD).empty());
}

} // namespace
