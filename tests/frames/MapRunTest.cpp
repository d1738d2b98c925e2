// Whole runs of sandrel-headless on level files: the level named by the script's `map` line is
// compiled at start-up, the camera starts at its spawn, flies through empty leaves only and
// Space takes it back; a file that does not load ends the run with its message and code 1. The
// leaves the dumps name are checked against the same level compiled here.
#include "HeadlessRun.h"

#include "app/CommandLine.h"
#include "level/LevelCompiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct MapCase {
    const char* name;
    std::string path;
    // The camera's start in world coordinates: the spawn, 46 map units above the floor under
    // it, at 1/8 scale with the map's x, z, −y as the world's x, y, z.
    Vec3 start;
    // The direction the start's angle faces.
    Vec3 facing;
};

std::vector<MapCase> mapCases() {
    std::vector<MapCase> cases{
        // The start at (64, 128, 24) stands on the floor at z 0 with angle 0: along the map's +x.
        {"two rooms", std::string(SANDREL_TEST_MAPS) + "/two_rooms.map", {8, 5.75, -16}, {1, 0, 0}},
    };
    const std::string e3m4 = std::string(SANDREL_SHARED_LEVELS) + "/e3m4.map";
    if (fs::exists(e3m4)) {
        // The start at (960, −336, 1448) on the floor at z 1424, angle 90: along the map's +y.
        cases.push_back({"e3m4", e3m4, {120, 183.75, 42}, {0, 0, -1}});
    }
    return cases;
}

constexpr double POSITION_TOLERANCE = 1e-3;

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The leaf with the engine's id: compiled leaf id − 1.
bool solidLeaf(const CompiledLevel& level, const Json& dump) {
    const int id = dump["leaf"].integer();
    EXPECT_GE(id, 1);
    EXPECT_LE(id, static_cast<int>(level.leaves.size()));
    return id < 1 || id > static_cast<int>(level.leaves.size()) ||
           level.leaves[static_cast<size_t>(id - 1)].solid;
}

constexpr int FLIGHT_END = 140;
constexpr int BACK_AT_START = FLIGHT_END + 2;

// From the start at step size 90: forward into the walls ahead, a turn to the right, up into the
// ceiling, left, down into the floor and back, then Space.
ScriptText flight(const std::string& map) {
    ScriptText script;
    script.setting("map " + map);
    script.hold("9", 1, FLIGHT_END);
    script.hold("UP", 2, 60);
    script.turn(40, 10, 60, 0);
    script.hold("PRIOR", 60, 80);
    script.hold("LEFT", 80, 100);
    script.turn(90, 5, -40, 30);
    script.hold("NEXT", 100, 130);
    script.hold("DOWN", 110, 130);
    script.dumpEvery(1, FLIGHT_END);
    script.hold("SPACE", FLIGHT_END, FLIGHT_END + 1);
    script.dump(BACK_AT_START);
    return script;
}

} // namespace

TEST_F(HeadlessFrames, ALevelFileStartsAtItsSpawnStaysInEmptyLeavesAndSpaceReturnsThere) {
    for (const MapCase& c : mapCases()) {
        SCOPED_TRACE(c.name);
        CompiledLevel level;
        std::vector<MapMessage> messages;
        ASSERT_TRUE(compileMapFile(c.path, level, messages));

        const HeadlessResult result = runHeadless(flight(c.path));
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.messageBoxes.empty());
        EXPECT_TRUE(result.otherLines.empty());
        EXPECT_EQ(result.watchLines, std::vector<std::string>{"watching: " + c.path});
        ASSERT_EQ(result.dumps.size(), static_cast<size_t>(FLIGHT_END + 1));

        const Json& first = result.dump(1);
        EXPECT_EQ(first["map"].string(), c.path);
        expectNear(vec3(first["position"]), c.start, POSITION_TOLERANCE);
        expectNear(viewDirection(first["orientation"]), c.facing, POSITION_TOLERANCE);
        EXPECT_EQ(first["cameraMode"].integer(), 0);
        // No fountains: they belong to the built-in level.
        EXPECT_EQ(first["particleSystems"].integer(), 0);

        double farthest = 0.0;
        for (const Json& dump : result.dumps) {
            SCOPED_TRACE(dump["frame"].integer());
            EXPECT_FALSE(solidLeaf(level, dump));
            EXPECT_FALSE(dump["visibleLeaves"].integers().empty());
            farthest = std::max(farthest, length(vec3(dump["position"]) - c.start));
        }
        // The flight went somewhere.
        EXPECT_GT(farthest, 5.0);

        const Json& back = result.dump(BACK_AT_START);
        expectNear(vec3(back["position"]), c.start, POSITION_TOLERANCE);
        expectNear(viewDirection(back["orientation"]), c.facing, POSITION_TOLERANCE);
    }
}

TEST_F(HeadlessFrames, AStartInsideAPillarStartsTheCameraBesideItInTheDrawnRoom) {
    // The room of pillar_room.map with its only entity, the start, inside the pillar: without
    // an entity in the open, the level is kept whole rather than emptied.
    // The room has no light: a minimum light keeps its faces from the clear colour.
    std::ifstream room(std::string(SANDREL_TEST_MAPS) + "/pillar_room.map");
    std::ostringstream text;
    text << room.rdbuf()
         << "{\n\"classname\" \"info_player_start\"\n\"origin\" \"120 128 24\"\n"
            "\"angle\" \"90\"\n}\n";
    std::string map = text.str();
    const std::string world = "\"classname\" \"worldspawn\"\n";
    ASSERT_NE(map.find(world), std::string::npos);
    map.insert(map.find(world) + world.size(), "\"_minlight\" \"16\"\n");
    directory.write("pillar_start.map", map);
    CompiledLevel level;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(compileMapFile((directory.path() / "pillar_start.map").string(), level, messages));

    ScriptText script;
    script.setting("map pillar_start.map");
    script.at(2, "screenshot start.tga");
    script.dump(2);
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    const Json& start = result.dump(2);
    // The nearest open place, west of the pillar at (96, 128), 46 units above the floor.
    expectNear(vec3(start["position"]), {12, 5.75, -16}, POSITION_TOLERANCE);
    EXPECT_FALSE(solidLeaf(level, start));
    EXPECT_FALSE(start["visibleLeaves"].integers().empty());

    const Picture picture = readScreenshot("start.tga");
    ASSERT_TRUE(picture.valid());
    int black = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* pixel = picture.at(x, y);
            black += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 ? 1 : 0;
        }
    }
    // Walls, floor and ceiling fill the view: not a pixel of the clear colour.
    EXPECT_EQ(black, 0);
}

TEST_F(HeadlessFrames, WithALevelFileAndNoSplineFileOfItsOwnMSaysSoOnceAndTheCameraStaysFree) {
    ScriptText script;
    script.setting("map " + std::string(SANDREL_TEST_MAPS) + "/two_rooms.map");
    script.hold("M", 2, 3);
    script.hold("M", 5, 6);
    script.dump(8);
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messageBoxes,
              std::vector<std::string>{"message-box: Spline Camera: This level has no spline file "
                                       "of its own: the camera stays free."});
    EXPECT_EQ(result.dump(8)["cameraMode"].integer(), 0);
}

TEST_F(HeadlessFrames, WithoutALevelFileTheDumpNamesNoMap) {
    ScriptText script;
    script.dump(1);
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.dump(1)["map"].kind(), Json::Kind::Null);
    EXPECT_EQ(result.dump(1)["particleSystems"].integer(), 3);
}

TEST_F(HeadlessFrames, ALevelFileThatDoesNotLoadShowsItsMessageAndEndsWithCodeOne) {
    // A file that cannot be opened at all ends the program before its dialogs and its window;
    // one that opens but does not load ends it through the normal shutdown.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
        bool shutdownRan;
    };
    const Case cases[] = {
        {"unclosed.map",
         "{\n\"classname\" \"worldspawn\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n",
         "message-box: Error: unclosed.map:3:1: error: unclosed brace", true},
        {"missing.map", nullptr,
         "message-box: Error: missing.map: cannot open the file (No such file or directory)",
         false},
        {"a folder.map", nullptr,
         "message-box: Error: a folder.map: cannot open the file (it is a folder)", false},
        {"empty.map", "", "message-box: Error: empty.map: error: the level has no face to draw",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.text != nullptr) {
            directory.write(c.file, c.text);
        } else if (std::string(c.file) == "a folder.map") {
            fs::create_directory(directory.path() / c.file);
        }
        fs::remove(directory.path() / "log.txt");
        ScriptText script;
        script.setting(std::string("map ") + c.file);
        script.dump(1);
        const HeadlessResult result = runHeadless(script);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.messageBoxes, std::vector<std::string>{c.message});
        EXPECT_TRUE(result.dumps.empty());
        if (c.shutdownRan) {
            EXPECT_EQ(lines(directory.read("log.txt")),
                      std::vector<std::string>{"--- End of Program ---"});
        } else {
            EXPECT_FALSE(fs::exists(directory.path() / "log.txt"));
        }
    }
}

TEST(CommandLine, AnswersTheDialogsAndNamesWhatIsWrongWithAnAnswer) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<int> device;
        bool noSound;
        std::optional<std::string> spline;
        // Empty for a valid command line.
        std::string problem;
    };
    const std::string usage = COMMAND_LINE_USAGE;
    const Case cases[] = {
        {{"--device", "0"}, 0, false, std::nullopt, ""},
        {{"--device", "12", "--spline", "my path.spn"}, 12, false, "my path.spn", ""},
        {{"--spline", "a.spn", "--no-sound", "--map", "a.map"}, std::nullopt, true, "a.spn", ""},
        {{"--no-sound"}, std::nullopt, true, std::nullopt, ""},
        {{"--device"}, std::nullopt, false, std::nullopt, usage},
        {{"--device", "one"},
         std::nullopt,
         false,
         std::nullopt,
         "--device takes the number of an entry of the output-device list (0 for the first), "
         "not \"one\""},
        {{"--device", "-1"},
         std::nullopt,
         false,
         std::nullopt,
         "--device takes the number of an entry of the output-device list (0 for the first), "
         "not \"-1\""},
        {{"--device", "2x"},
         std::nullopt,
         false,
         std::nullopt,
         "--device takes the number of an entry of the output-device list (0 for the first), "
         "not \"2x\""},
        {{"--device", "99999999999"},
         std::nullopt,
         false,
         std::nullopt,
         "--device takes the number of an entry of the output-device list (0 for the first), "
         "not \"99999999999\""},
        {{"--device", "1", "--device", "2"}, std::nullopt, false, std::nullopt, usage},
        {{"--device", "1", "--no-sound"},
         std::nullopt,
         false,
         std::nullopt,
         "--device and --no-sound cannot both be given: one chooses an output device, the other "
         "none"},
        {{"--no-sound", "--no-sound"}, std::nullopt, false, std::nullopt, usage},
        {{"--spline"}, std::nullopt, false, std::nullopt, usage},
        {{"--spline", "a.spn", "--spline", "b.spn"}, std::nullopt, false, std::nullopt, usage},
        {{"--sound"}, std::nullopt, false, std::nullopt, usage},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& argument : c.arguments) {
            joined += argument + " ";
        }
        SCOPED_TRACE(joined);
        CommandLine commandLine;
        std::string problem;
        EXPECT_EQ(parseCommandLine(c.arguments, commandLine, &problem), c.problem.empty());
        EXPECT_EQ(problem, c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(commandLine.deviceEntry, c.device);
            EXPECT_EQ(commandLine.noSound, c.noSound);
            EXPECT_EQ(commandLine.splinePath, c.spline);
        }
    }
}

TEST_F(HeadlessFrames, APosePutsTheCameraAtAMapPointFacingItsYawAndPitch) {
    // Map (x, y, z) is world (x, z, −y) / 8; a yaw of 0 looks along the map's +x, 90 along its
    // +y (the world's −z), and the pitch tilts the view up without rolling it.
    struct Case {
        const char* pose;
        Vec3 position;
        Vec3 facing;
    };
    const double half = std::sqrt(0.5);
    const double sin30 = 0.5;
    const double cos30 = std::sqrt(3.0) / 2;
    const Case cases[] = {
        {"64 128 70 0 0", {8, 8.75, -16}, {1, 0, 0}},
        {"100 150 40 90 0", {12.5, 5, -18.75}, {0, 0, -1}},
        {"64 128 70 0 30", {8, 8.75, -16}, {cos30, sin30, 0}},
        {"64 128 70 180 -45", {8, 8.75, -16}, {-half, -half, 0}},
        {"80 100 50 45 0", {10, 6.25, -12.5}, {half, 0, -half}},
        {"80 100 50 -90 30", {10, 6.25, -12.5}, {0, sin30, cos30}},
    };
    ScriptText script;
    script.setting("map " + std::string(SANDREL_TEST_MAPS) + "/two_rooms.map");
    int frame = 1;
    for (const Case& c : cases) {
        script.at(frame, std::string("pose ") + c.pose);
        script.dump(frame);
        ++frame;
    }
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].pose);
        const Json& dump = result.dumps[i];
        expectNear(vec3(dump["position"]), cases[i].position, POSITION_TOLERANCE);
        expectNear(viewDirection(dump["orientation"]), cases[i].facing, POSITION_TOLERANCE);
        // No roll: the camera's x axis (row 0 of its rotation) stays level.
        const Json& q = dump["orientation"];
        const double x = q[0].number(), y = q[1].number(), z = q[2].number(), w = q[3].number();
        EXPECT_NEAR(2 * (x * y - z * w), 0.0, POSITION_TOLERANCE);
    }
}

TEST(CommandLine, TakesOneLevelFileAndFoldersOfItsImagesInOrderAndRefusesAnythingElse) {
    struct Case {
        std::vector<std::string> arguments;
        bool valid;
        std::optional<std::string> map;
        std::vector<std::string> textures;
    };
    const Case cases[] = {
        {{}, true, std::nullopt, {}},
        {{"--map", "levels/e3m4.map"}, true, "levels/e3m4.map", {}},
        {{"--map", "a.map", "--textures", "my images"}, true, "a.map", {"my images"}},
        {{"--textures", "my images", "--map", "a.map"}, true, "a.map", {"my images"}},
        {{"--map", "a.map", "--textures", "x", "--textures", "y"}, true, "a.map", {"x", "y"}},
        {{"--textures", "y", "--map", "a.map", "--textures", "x", "--textures", "y"},
         true,
         "a.map",
         {"y", "x", "y"}},
        {{"--map"}, false, std::nullopt, {}},
        {{"--map", "a.map", "--map", "b.map"}, false, std::nullopt, {}},
        {{"--map", "a.map", "extra"}, false, std::nullopt, {}},
        {{"a.map"}, false, std::nullopt, {}},
        {{"--textures", "dir"}, false, std::nullopt, {}},
        {{"--textures", "x", "--textures", "y"}, false, std::nullopt, {}},
        {{"--map", "a.map", "--textures"}, false, std::nullopt, {}},
        {{"--map", "a.map", "--textures", "x", "--textures"}, false, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        CommandLine commandLine{"left over", {"left over"}};
        std::string problem;
        EXPECT_EQ(parseCommandLine(c.arguments, commandLine, &problem), c.valid);
        if (c.valid) {
            EXPECT_EQ(commandLine.mapPath, c.map);
            EXPECT_EQ(commandLine.textureFolders, c.textures);
        } else {
            EXPECT_EQ(problem, COMMAND_LINE_USAGE);
        }
    }
}
