// The lit level through the real frame sequence: one run of sandrel-headless walks the camera
// with scripted keys and mouse from the origin to three poses (room A looking along −z, the
// corridor looking east, room D looking back south through the passage), toggles the portal
// overlay and moves the light on the way, and the tests read its dumps, pictures and lightmaps.
#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

// Frames of 20 ms; from the eleventh on the frame time is exactly that, so a held movement key
// with step size 90 moves 1.8 units a frame and the mouse 150 pixels off the centre turns
// 30 degrees a frame.
constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int QUARTER_TURN_PIXELS = 150;

struct PoseFrames {
    int roomA = 12;
    int overlayOn = 13;
    int overlayOff = 15;
    int lightStill = 20;
    int lightMoved = 0;
    int corridor = 0;
    int roomD = 0;
};

ScriptText poseRoute(PoseFrames& at) {
    ScriptText script(WIDTH, HEIGHT);
    script.hold("9", 1, 400);

    // Room A at the origin, looking along −z; P on for frames 13 and 14.
    script.dump(at.roomA);
    script.at(at.roomA, "screenshot roomA.tga");
    script.hold("P", at.roomA, at.roomA + 1);
    script.at(at.overlayOn, "screenshot overlay.tga");
    script.hold("P", at.overlayOn + 1, at.overlayOn + 2);
    script.dump(at.overlayOn);
    script.dump(at.overlayOff);
    script.at(at.overlayOff, "screenshot overlayOff.tga");
    script.at(at.lightStill, "screenshot lightStill.tga");

    // The light: 40 frames to the right, 40 up, then positional.
    int frame = at.lightStill;
    script.hold("NUMPAD6", frame, frame + 40);
    script.hold("NUMPAD7", frame + 40, frame + 80);
    script.hold("NUMPAD5", frame + 80, frame + 81);
    at.lightMoved = frame + 82;
    script.at(at.lightMoved, "screenshot lightMoved.tga");

    // Into the corridor: 22 frames to the right (39.6 units), a quarter turn to the right.
    frame = at.lightMoved + 2;
    script.hold("RIGHT", frame, frame + 22);
    frame += 24;
    script.turn(frame, 3, QUARTER_TURN_PIXELS, 0);
    at.corridor = frame + 5;
    script.dump(at.corridor);
    script.at(at.corridor, "screenshot corridor.tga");

    // East along the corridor to x = 109.8, a quarter turn to the right (north), through the
    // passage into room D, a half turn to look back south, and 19.8 units to the right.
    frame = at.corridor + 1;
    script.hold("UP", frame, frame + 39);
    frame += 40;
    script.turn(frame, 3, QUARTER_TURN_PIXELS, 0);
    frame += 3;
    script.hold("UP", frame, frame + 83);
    frame += 84;
    script.turn(frame, 6, QUARTER_TURN_PIXELS, 0);
    frame += 6;
    script.hold("RIGHT", frame, frame + 11);
    at.roomD = frame + 13;
    script.dump(at.roomD);
    script.at(at.roomD, "screenshot roomD.tga");
    return script;
}

// Mean and spread of the luminance, the mean colour and the mean step between neighbours in a
// rectangle of a picture.
struct RegionStats {
    double luminance = 0;
    double spread = 0;
    double red = 0, green = 0, blue = 0;
    double neighbourStep = 0;
};

RegionStats statsOf(const Picture& picture, int x0, int y0, int x1, int y1) {
    RegionStats s;
    double sum = 0, squares = 0, steps = 0;
    int count = 0, stepCount = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = picture.at(x, y);
            const double l = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            sum += l;
            squares += l * l;
            s.red += p[0];
            s.green += p[1];
            s.blue += p[2];
            ++count;
            if (x + 1 < x1) {
                const std::uint8_t* q = picture.at(x + 1, y);
                steps += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
                ++stepCount;
            }
        }
    }
    s.luminance = sum / count;
    s.spread = std::sqrt(squares / count - s.luminance * s.luminance);
    s.red /= count;
    s.green /= count;
    s.blue /= count;
    s.neighbourStep = steps / stepCount;
    return s;
}

// Pixels of the HUD's green: strong green, little red or blue.
int hudGreenPixels(const Picture& picture, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = picture.at(x, y);
            if (p[1] > 150 && p[0] < 100 && p[2] < 100) {
                ++count;
            }
        }
    }
    return count;
}

// Rows in which at least three quarters of the pixels changed by more than a rounding step.
int rowsChangedAcross(const Picture& a, const Picture& b) {
    int rows = 0;
    for (int y = 0; y < a.height; ++y) {
        int changed = 0;
        for (int x = 0; x < a.width; ++x) {
            const std::uint8_t* p = a.at(x, y);
            const std::uint8_t* q = b.at(x, y);
            const int d =
                std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
            changed += d > 3 ? 1 : 0;
        }
        rows += changed * 4 >= a.width * 3 ? 1 : 0;
    }
    return rows;
}

class LitLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run = std::make_unique<Run>();
        TemporaryDirectory directory;
        directory.copyAssets();
        const ScriptText script = poseRoute(run->at);
        run->result = runHeadless(script);
        for (const char* name :
             {"roomA", "overlay", "overlayOff", "lightStill", "lightMoved", "corridor", "roomD"}) {
            run->pictures[name] = readScreenshot(std::string(name) + ".tga");
        }
        for (const fs::directory_entry& entry : fs::directory_iterator(directory.path())) {
            run->topLevelNames.insert(entry.path().filename().string());
        }
        if (fs::is_directory(directory.path() / "images")) {
            for (const fs::directory_entry& entry :
                 fs::directory_iterator(directory.path() / "images")) {
                run->lightmapFiles[entry.path().filename().string()] =
                    readScreenshot(entry.path().string());
            }
        }
    }
    static void TearDownTestSuite() { run.reset(); }

    const Picture& picture(const std::string& name) { return run->pictures.at(name); }
    const Json& dump(int frame) { return run->result.dump(frame); }

    struct Run {
        PoseFrames at;
        HeadlessResult result;
        std::map<std::string, Picture> pictures;
        std::set<std::string> topLevelNames;
        std::map<std::string, Picture> lightmapFiles;
    };
    static std::unique_ptr<Run> run;
};

std::unique_ptr<LitLevel::Run> LitLevel::run;

TEST_F(LitLevel, TheRunEndsNormallyWithoutMessages) {
    EXPECT_EQ(run->result.exitCode, 0);
    EXPECT_TRUE(run->result.messageBoxes.empty());
    EXPECT_TRUE(run->result.otherLines.empty());
    for (const auto& [name, shot] : run->pictures) {
        EXPECT_TRUE(shot.valid()) << name;
        EXPECT_EQ(shot.width, WIDTH) << name;
    }
}

// Each pose: where the keys put the camera, the leaf it is in and exactly the leaves the portal
// walk marked.
//  - Room A: the camera's leaf 1, the roof space (2) through the ceiling opening and the
//    corridor (3) through the doorway's strip inside the right frustum plane. Behind the camera:
//    room A's north strip (5). Passage C (4) lies on lines through the part of the doorway that
//    the frustum cuts away (behind and beside the camera), so it stays unmarked.
//  - Corridor looking east: the corridor (3) and passage C (4) through the part of its opening
//    right of the view's edge; room A and its roof space (1, 2) are behind; the upper passage
//    (7) is out of sight round the passage's bend.
//  - Room D looking south: room D (6), through the passage (7, 4) into the corridor (3); room A
//    (1, 2, 5) is out of the line of the passage.
TEST_F(LitLevel, EachPoseMarksItsLeafAndTheLeavesSeenThroughThePortals) {
    struct Pose {
        const char* name;
        int frame;
        Vec3 position;
        Vec3 looking;
        int leaf;
        std::vector<int> visible;
    };
    const Pose poses[] = {
        {"room A", run->at.roomA, {0, 0, 0}, {0, 0, -1}, 1, {1, 2, 3}},
        {"corridor", run->at.corridor, {39.6, 0, 0}, {1, 0, 0}, 3, {3, 4}},
        {"room D", run->at.roomD, {129.6, 0, 149.4}, {0, 0, -1}, 6, {3, 4, 6, 7}},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        const Json& state = dump(pose.frame);
        ASSERT_TRUE(state.ok());
        const Vec3 position = vec3(state["position"]);
        EXPECT_NEAR(position.x, pose.position.x, 0.01);
        EXPECT_NEAR(position.y, pose.position.y, 0.01);
        EXPECT_NEAR(position.z, pose.position.z, 0.01);
        EXPECT_GT(dot(viewDirection(state["orientation"]), pose.looking), 0.9999);
        EXPECT_EQ(state["leaf"].integer(), pose.leaf);
        EXPECT_EQ(state["visibleLeaves"].integers(), pose.visible);
    }
}

// Textured walls multiplied by their lightmaps: bright enough, varied like a texture (not one
// flat colour), and coloured by the baked lights: the corridor's cyan light turns its red brick
// green-blue, room D's white lights leave its brick red.
TEST_F(LitLevel, WallsShowTheirTextureUnderTheColourOfTheirLightmaps) {
    struct Region {
        const char* picture;
        int x0, y0, x1, y1;
        bool cyan;
    };
    const Region walls[] = {
        {"roomA", 0, 80, 40, 160, false},    // the far wall, left of the particles
        {"corridor", 0, 90, 60, 150, true},  // the south wall, near the cyan light
        {"roomD", 200, 80, 300, 130, false}, // the south wall right of the passage
    };
    for (const Region& wall : walls) {
        SCOPED_TRACE(wall.picture);
        const RegionStats s = statsOf(picture(wall.picture), wall.x0, wall.y0, wall.x1, wall.y1);
        EXPECT_GT(s.luminance, 20.0);
        EXPECT_GT(s.spread, 4.0);
        EXPECT_GT(s.neighbourStep, 4.0);
        if (wall.cyan) {
            EXPECT_GT(s.green, 1.3 * s.red);
            EXPECT_GT(s.blue, 1.3 * s.red);
        } else {
            EXPECT_GT(s.red, 1.3 * s.green);
            EXPECT_GT(s.red, 1.3 * s.blue);
        }
    }
}

// The HUD's green lines are in the top left corner, and nowhere at the right of the top.
TEST_F(LitLevel, TheHudIsGreenTextInTheTopLeft) {
    for (const char* name : {"corridor", "roomD"}) {
        SCOPED_TRACE(name);
        const Picture& shot = picture(name);
        EXPECT_GT(hudGreenPixels(shot, 0, 0, WIDTH / 2, HEIGHT / 4), 150);
        EXPECT_EQ(hudGreenPixels(shot, WIDTH * 3 / 4, 0, WIDTH, HEIGHT / 4), 0);
        EXPECT_EQ(hudGreenPixels(shot, 0, HEIGHT / 2, WIDTH, HEIGHT), 0);
    }
}

// With P on, the current leaf's portals are blended over the picture in yellow at alpha 0.2:
// the roof seen through room A's ceiling opening becomes 0.8 × itself + 0.2 × yellow; the far
// wall, which is no portal, stays as it was. P again takes the overlay away.
TEST_F(LitLevel, TheOverlayTintsTheCurrentLeafsPortalsYellow) {
    EXPECT_EQ(dump(run->at.overlayOn)["portalOverlay"].integer(), 1);
    EXPECT_EQ(dump(run->at.overlayOff)["portalOverlay"].integer(), 0);
    const Picture& before = picture("roomA");
    const Picture& tinted = picture("overlay");
    const Picture& after = picture("overlayOff");
    auto tintedShare = [&](const Picture& plain, const Picture& overlay, int y0, int y1) {
        int matching = 0, count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = WIDTH / 2; x < WIDTH; ++x) {
                const std::uint8_t* p = plain.at(x, y);
                const std::uint8_t* q = overlay.at(x, y);
                const bool tint = std::abs(q[0] - (0.8 * p[0] + 51)) <= 6 &&
                                  std::abs(q[1] - (0.8 * p[1] + 51)) <= 6 &&
                                  std::abs(q[2] - 0.8 * p[2]) <= 6;
                matching += tint ? 1 : 0;
                ++count;
            }
        }
        return static_cast<double>(matching) / count;
    };
    // The roof above the ceiling opening (top rows, right half: no HUD text there).
    EXPECT_GT(tintedShare(before, tinted, 0, 30), 0.9);
    // The far wall below the ceiling strip.
    EXPECT_LT(tintedShare(before, tinted, 90, 150), 0.1);
    EXPECT_LT(tintedShare(before, after, 0, 30), 0.1);
}

// Moving the light with the keypad (right, up, then positional) changes whole rows of the
// picture, where the lightmap's clamped edges let the lit colour through along the top and the
// foot of the walls; frames without a move change no whole row (the particles move in patches).
TEST_F(LitLevel, TheKeypadLightChangesThePicture) {
    EXPECT_EQ(rowsChangedAcross(picture("roomA"), picture("lightStill")), 0);
    EXPECT_EQ(rowsChangedAcross(picture("overlayOff"), picture("lightStill")), 0);
    EXPECT_GE(rowsChangedAcross(picture("lightStill"), picture("lightMoved")), 3);
}

// Every start bakes one lightmap per leaf polygon into images/: lm0.tga to lm81.tga for the 82
// polygons of the built-in level's leaves, no gap and nothing else, each a 16 × 16 image.
TEST_F(LitLevel, TheLightmapsAre82FilesWithoutGaps) {
    EXPECT_EQ(run->topLevelNames.count("images"), 1u);
    ASSERT_EQ(run->lightmapFiles.size(), 82u);
    for (int n = 0; n < 82; ++n) {
        const std::string name = "lm" + std::to_string(n) + ".tga";
        SCOPED_TRACE(name);
        ASSERT_EQ(run->lightmapFiles.count(name), 1u);
        EXPECT_EQ(run->lightmapFiles.at(name).width, 16);
        EXPECT_EQ(run->lightmapFiles.at(name).height, 16);
    }
}

} // namespace
