// sandrel-headless as a program: scripts in, message boxes and state dumps out, exit code and
// files left behind.
#include "../app/ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Holds what one run left behind. The message boxes and dumps are whole output lines in the order
// printed, prefix included. An exitCode of −1 means that no normal exit was seen.
struct Result {
    int exitCode = -1;
    std::vector<std::string> messageBoxes;
    std::vector<std::string> dumps;
};

// Runs the headless program on a script in the working directory.
Result runScript(const std::string& scriptText, const std::string& scriptPath = "run.script") {
    // An empty text leaves the file at scriptPath alone, so a caller can run a script that already
    // exists.
    if (!scriptText.empty()) {
        std::FILE* file = std::fopen(scriptPath.c_str(), "w");
        std::fputs(scriptText.c_str(), file);
        std::fclose(file);
    }
    // Error output goes to a file because popen reads standard output only; the faulty-script test
    // looks for its message there.
    const std::string command = std::string(SANDREL_HEADLESS) + " " + scriptPath + " 2>stderr.txt";
    Result result;
    std::FILE* output = popen(command.c_str(), "r");
    char line[4096];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        if (text.rfind("message-box: ", 0) == 0) {
            result.messageBoxes.push_back(text);
        } else if (text.rfind("{", 0) == 0) {
            result.dumps.push_back(text);
        }
    }
    // pclose waits for the command to end and returns a wait status, not the exit code, so
    // WEXITSTATUS has to extract the code.
    const int status = pclose(output);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The text after "name": up to the next field.
std::string field(const std::string& dump, const std::string& name) {
    // The quotes and the colon belong to the key, so "frame" does not match "frameSeconds" or
    // "framesPerSecond".
    const std::string key = "\"" + name + "\":";
    const auto start = dump.find(key);
    if (start == std::string::npos) {
        return {};
    }
    const auto from = start + key.size();
    // A list is kept with both brackets, a plain value ends before the next comma or brace:
    // "leaf":1, gives 1 and "position":[0,0,0] gives [0,0,0]. The first closing bracket ends a
    // list, so nested lists are not supported.
    const auto end = dump[from] == '[' ? dump.find(']', from) + 1 : dump.find_first_of(",}", from);
    return dump.substr(from, end - from);
}

// An absent field reads as 0, because field() then returns an empty string and strtod finds no
// digits in it.
double number(const std::string& dump, const std::string& name) {
    return std::strtod(field(dump, name).c_str(), nullptr);
}

std::vector<double> numbers(const std::string& dump, const std::string& name) {
    std::vector<double> values;
    const std::string list = field(dump, name);
    // Steps over the opening bracket. From [1,2,3] the loop reads 1, skips the comma, and so on
    // until strtod stops at the closing bracket.
    const char* p = list.c_str() + 1;
    while (*p != '\0' && *p != ']') {
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

class HeadlessRun : public ::testing::Test {
protected:
    // The log starts with a line of its own, so a test can tell a log that was appended to from
    // one that was overwritten or never touched.
    void SetUp() override {
        directory.copyAssets();
        directory.write("log.txt", "an earlier run\n");
    }
    TemporaryDirectory directory;
};

TEST_F(HeadlessRun, ConfirmedRunWalksDumpsAndEndsWithTheLogLine) {
    const Result result = runScript(R"(window 320 240
clock 20
startdlg ok
frame 1
  dump
frame 2
  key down UP
frame 30
  key up UP
  dump
  screenshot frame30.png
frame 31
  mouse 200 120
frame 32
  dump
  key down ESCAPE
)");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 3u);

    const std::string& first = result.dumps[0];
    EXPECT_EQ(number(first, "frame"), 1);
    EXPECT_EQ(number(first, "camera"), 0);
    EXPECT_EQ(numbers(first, "position"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(numbers(first, "orientation"), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(number(first, "cameraMode"), 0);
    EXPECT_EQ(number(first, "leaf"), 1);
    EXPECT_EQ(numbers(first, "visibleLeaves"), (std::vector<double>{1, 2, 3}));

    // Frames 3 to 30 moved at 30 units per second, each by the smoothed frame time measured
    // before it: 2 ms after frame 2, rising by 2 ms a frame to 18 ms after frame 10, 19.17 ms
    // after frame 11 (the history then holds one 11.67 ms frame) and 20 ms from frame 12 on.
    // That is 0.46917 s, or 14.075 units along −z.
    const std::string& walked = result.dumps[1];
    // By frame: 3 to 11 contribute 2 + 4 + … + 18 = 90 ms, frame 12 contributes 19.17 ms, and 13
    // to 30 contribute 18 × 20 = 360 ms.
    const std::vector<double> position = numbers(walked, "position");
    ASSERT_EQ(position.size(), 3u);
    EXPECT_NEAR(position[2], -14.075, 0.001);
    EXPECT_EQ(number(walked, "framesPerSecond"), 50);
    EXPECT_NEAR(number(walked, "frameSeconds"), 0.02, 1e-6);

    // The mouse 40 pixels right of the centre turned the camera for one frame at 400 °/s.
    const std::vector<double> turned = numbers(result.dumps[2], "orientation");
    ASSERT_EQ(turned.size(), 4u);
    // A quaternion holds the sine of half the angle, hence 360 and not 180 in the divisor: 400 ×
    // 0.02 = 8° of turn, so y is sin 4°, about 0.0698.
    EXPECT_NEAR(turned[1], std::sin(400.0 * 0.02 * 3.141592 / 360.0), 1e-4);

    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n--- End of Program ---\n");
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "images" / "lm0.tga"));
    EXPECT_GT(std::filesystem::file_size(directory.path() / "frame30.png"), 1000u);
}

TEST_F(HeadlessRun, AShotFlashesHitsTheWallThrowsSparksAndLeavesADecal) {
    // F is released in frame 7, right after the shot in frame 6, so that a single bullet flies and
    // the counts below stay at one.
    std::string script = "window 320 240\nframe 2\n  key down F\nframe 7\n  key up F\n";
    for (int frame = 7; frame <= 20; ++frame) {
        script += "frame " + std::to_string(frame) + "\n  dump\n";
    }
    const Result result = runScript(script);
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 14u);
    // F has been held since frame 2; the first pass more than 100 ms after start-up (frame 6,
    // at 120 ms) fires, and the next frame shows the muzzle flash once.
    EXPECT_EQ(field(result.dumps[0], "muzzleFlash"), "true");
    EXPECT_EQ(number(result.dumps[0], "activeBullets"), 1);
    EXPECT_EQ(field(result.dumps[1], "muzzleFlash"), "false");
    int impacts = 0;
    for (const std::string& dump : result.dumps) {
        impacts += field(dump, "impactFlash") == "true" ? 1 : 0;
    }
    EXPECT_EQ(impacts, 1);
    // Room A's far wall, 60 units ahead, is in leaf 1.
    const std::string& last = result.dumps.back();
    EXPECT_EQ(number(last, "activeBullets"), 0);
    EXPECT_EQ(numbers(last, "decals"), (std::vector<double>{1, 0, 0, 0, 0, 0, 0}));
    // field() returns the list as raw text, so the names, their order and the absence of spaces
    // all have to match.
    EXPECT_EQ(field(last, "particleKinds"), R"(["fountain","bounce","bounce","spark"])");
}

TEST_F(HeadlessRun, CancelledRunBuildsNothingAndWritesNoLogLine) {
    const Result result = runScript("startdlg cancel\nframe 1\n  dump\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.dumps.empty());
    EXPECT_TRUE(result.messageBoxes.empty());
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n");
    // A confirmed run does create this directory; its absence shows that cancelling came before
    // the lightmaps were written.
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "images"));
}

TEST_F(HeadlessRun, AMissingTextureIsPrintedAndEndsTheRunWithCodeOne) {
    std::filesystem::remove(directory.path() / "wall.tga");
    const Result result = runScript("frame 1\n  dump\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.dumps.empty());
    const std::vector<std::string> expected = {"message-box: Error: Image file was not found",
                                               "message-box: Error: Failed to load wall image"};
    // Must stop the test when there are fewer than two boxes, since end() - 2 below would then
    // point before the start. Only the last two are compared, so earlier boxes are allowed.
    ASSERT_GE(result.messageBoxes.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(result.messageBoxes.end() - 2, result.messageBoxes.end()),
              expected);
    // A failed load still passes through the shutdown that writes the log line, unlike a cancelled
    // start or a failed context.
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n--- End of Program ---\n");
}

TEST_F(HeadlessRun, AScriptWithoutQuitEndsAfterItsLastFrameThroughTheShutdown) {
    const Result result = runScript("frames 3\nframe 2\n  dump\n");
    EXPECT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.dumps.size(), 1u);
    EXPECT_EQ(number(result.dumps[0], "frame"), 2);
    // The end line shows that running out of frames takes the same way out as ESCAPE in the
    // confirmed run.
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n--- End of Program ---\n");
}

TEST_F(HeadlessRun, AContextThatCannotBeCreatedIsReportedWithCodeOne) {
    const Result result = runScript("fail context\n");
    EXPECT_EQ(result.exitCode, 1);
    // The whole list is compared, so a second box after this one would fail the test.
    EXPECT_EQ(result.messageBoxes,
              std::vector<std::string>{"message-box: Error: Can't create a GL Rendering Context."});
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n");
}

TEST_F(HeadlessRun, AFaultyScriptIsRefusedWithItsLine) {
    const Result result = runScript("window 320 240\nframe 1\n  jump\n");
    // Code 2 sets a script error apart from code 1, which the failures while starting the program
    // give. The untouched log shows that the script is refused before the program writes there.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(directory.read("stderr.txt").find("line 3: unknown frame command 'jump'"),
              std::string::npos);
    EXPECT_EQ(directory.read("log.txt"), "an earlier run\n");
}

TEST_F(HeadlessRun, TheExampleScriptRuns) {
    // The empty text keeps the example file as it is; its screenshot lands in the test's
    // directory.
    const Result result = runScript("", SANDREL_EXAMPLE_SCRIPT);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.dumps.size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(directory.path() / "example.png"));
}

} // namespace
