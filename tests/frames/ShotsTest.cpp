// Shots through the real frame sequence: sandrel-headless fires from scripted poses, and the
// state dumps after every frame show the bullets in flight, their targets, the sparks, the
// decals in their leaves and which flash was drawn.
#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr int ROOM_A = 1;
constexpr int NORTH_STRIP = 5;

int sparkSystems(const Json& dump) {
    const std::vector<std::string> kinds = dump["particleKinds"].strings();
    return static_cast<int>(std::count(kinds.begin(), kinds.end(), "spark"));
}

std::set<int> flyingSlots(const Json& dump) {
    std::set<int> slots;
    for (const Json& bullet : dump["bullets"].elements()) {
        slots.insert(bullet["slot"].integer());
    }
    return slots;
}

// From the origin 40 units forwards and half a turn: the camera stands at (0, 0, −40) looking
// along +z at room A's north wall, z = 60, exactly 100 units ahead, which lies in the leaf of
// room A's north strip. With frames of ms milliseconds; returns the first frame at the pose.
int faceTheNorthWall(ScriptText& script, int ms) {
    // From here on every frame lasts exactly ms (the frame time is the mean of the last ten).
    const int first = 22;
    // 0.8 units a frame: step size 80 / ms × 10 at ms / 1000 seconds a frame.
    const std::string digit = std::to_string(80 / ms);
    script.hold(digit, 1, 2);
    script.hold("UP", first, first + 50);
    // 150 pixels off the centre turn 1500 degrees a second: 180 degrees in 120 / ms frames.
    script.turn(first + 51, 120 / ms, 150, 0);
    return first + 52 + 120 / ms;
}

void expectStandingAtTheNorthWallPose(const Json& dump) {
    ASSERT_TRUE(dump.ok());
    const Vec3 position = vec3(dump["position"]);
    EXPECT_NEAR(position.x, 0.0, 1e-3);
    EXPECT_NEAR(position.z, -40.0, 1e-3);
    EXPECT_GT(dot(viewDirection(dump["orientation"]), Vec3{0, 0, 1}), 0.99999);
    EXPECT_EQ(dump["leaf"].integer(), ROOM_A);
    const std::vector<int> visible = dump["visibleLeaves"].integers();
    EXPECT_NE(std::find(visible.begin(), visible.end(), NORTH_STRIP), visible.end());
}

// A square decal of half-side size centred on the hit point, lying in the plane z = 60.
void expectSquareOnTheNorthWall(const Json& decal, double size) {
    const Vec3 centre = vec3(decal["position"]);
    EXPECT_NEAR(centre.x, 0.0, 1e-3);
    EXPECT_NEAR(centre.y, 0.0, 1e-3);
    EXPECT_NEAR(centre.z, 60.0, 1e-3);
    EXPECT_EQ(decal["size"].number(), size);
    const Json& corners = decal["corners"];
    ASSERT_EQ(corners.size(), 4u);
    Vec3 sum;
    for (int i = 0; i < 4; ++i) {
        const Vec3 corner = vec3(corners[i]);
        const Vec3 next = vec3(corners[(i + 1) % 4]);
        EXPECT_NEAR(corner.z, 60.0, 1e-3);
        EXPECT_NEAR(length(next - corner), 2 * size, 1e-4);
        sum = sum + corner;
    }
    EXPECT_NEAR(length(0.25 * sum - centre), 0.0, 1e-4);
    // A square, not a rhombus: the diagonals are equally long.
    EXPECT_NEAR(length(vec3(corners[2]) - vec3(corners[0])),
                length(vec3(corners[3]) - vec3(corners[1])), 1e-4);
}

// One shot at 1200 units a second, frames of 10 ms, so 12 units a frame. In the first update
// after the shot the bullet has its target (the north wall in the north strip's leaf) and has
// flown 12 units; after 8 updates it is 4 units short of the wall, and the 9th (90 ms after the
// shot, the first frame past 100 / 1200 s) crosses the wall: sparks, a 2 × 2 burn mark at the
// hit point in the wall's plane in that leaf's list, and the impact flash in exactly that
// frame. After T, the next shot leaves a 1 × 1 bullet hole.
TEST_F(HeadlessFrames, AShotAtAWallAHundredUnitsAwayHitsItAfterAHundredOver1200Seconds) {
    ScriptText script(64, 48, 10);
    const int pose = faceTheNorthWall(script, 10);
    const int shot = pose + 1;
    script.hold("F", shot, shot + 1);
    const int holeShot = shot + 20;
    script.hold("T", holeShot - 2, holeShot - 1);
    script.hold("F", holeShot, holeShot + 1);
    script.dumpEvery(pose, holeShot + 12);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    expectStandingAtTheNorthWallPose(result.dump(shot));
    const double startZ = vec3(result.dump(shot)["position"]).z;
    const int systemsBefore = result.dump(shot)["particleSystems"].integer();

    for (int update = 1; update <= 8; ++update) {
        SCOPED_TRACE(update);
        const Json& state = result.dump(shot + update);
        ASSERT_EQ(state["bullets"].size(), 1u);
        const Json& bullet = state["bullets"][0];
        EXPECT_EQ(bullet["slot"].integer(), 0);
        EXPECT_EQ(bullet["searching"].integer(), 0);
        EXPECT_EQ(bullet["targetLeaf"].integer(), NORTH_STRIP);
        const Vec3 position = vec3(bullet["position"]);
        EXPECT_NEAR(position.z - startZ, 12.0 * update, 1e-3);
        EXPECT_NEAR(position.x, 0.0, 1e-3);
        EXPECT_EQ(state["muzzleFlash"].boolean(), update == 1);
        EXPECT_FALSE(state["impactFlash"].boolean());
        EXPECT_EQ(state["decals"][NORTH_STRIP - 1].integer(), 0);
        EXPECT_EQ(state["particleSystems"].integer(), systemsBefore);
    }
    const int targetPolygon = result.dump(shot + 1)["bullets"][0]["targetPolygon"].integer();
    EXPECT_GE(targetPolygon, 0);
    EXPECT_LT(targetPolygon, 12);

    const Json& impact = result.dump(shot + 9);
    EXPECT_EQ(impact["activeBullets"].integer(), 0);
    EXPECT_TRUE(impact["impactFlash"].boolean());
    EXPECT_EQ(impact["particleSystems"].integer(), systemsBefore + 1);
    EXPECT_EQ(last(impact["particleKinds"]).string(), "spark");
    EXPECT_GT(last(impact["liveParticles"]).integer(), 0);
    EXPECT_EQ(impact["decals"].integers(), (std::vector<int>{0, 0, 0, 0, 1, 0, 0}));
    ASSERT_EQ(impact["decalRecords"].size(), 1u);
    const Json& burn = impact["decalRecords"][0];
    EXPECT_EQ(burn["leaf"].integer(), NORTH_STRIP);
    EXPECT_EQ(burn["kind"].integer(), 1);
    // Laid with 2000 draws to go and drawn once in the frame it was laid in.
    EXPECT_EQ(burn["framesLeft"].integer(), 1999);
    expectSquareOnTheNorthWall(burn, 1.0);
    for (int frame = shot + 10; frame < holeShot; ++frame) {
        EXPECT_FALSE(result.dump(frame)["impactFlash"].boolean()) << frame;
        EXPECT_FALSE(result.dump(frame)["muzzleFlash"].boolean()) << frame;
    }

    EXPECT_EQ(result.dump(holeShot)["burnDecals"].integer(), 0);
    EXPECT_EQ(result.dump(holeShot + 1)["bullets"][0]["targetPolygon"].integer(), targetPolygon);
    const Json& holeImpact = result.dump(holeShot + 9);
    EXPECT_TRUE(holeImpact["impactFlash"].boolean());
    ASSERT_EQ(holeImpact["decalRecords"].size(), 2u);
    const Json& hole = holeImpact["decalRecords"][1];
    EXPECT_EQ(hole["leaf"].integer(), NORTH_STRIP);
    EXPECT_EQ(hole["key"].integer(), 2);
    EXPECT_EQ(hole["kind"].integer(), 0);
    expectSquareOnTheNorthWall(hole, 0.5);
}

// S makes the next bullets fly at 10 units a second: 0.1 units in each 10 ms frame.
TEST_F(HeadlessFrames, SlowBulletsCoverTenUnitsASecond) {
    ScriptText script(64, 48, 10);
    const int pose = faceTheNorthWall(script, 10);
    script.hold("S", pose, pose + 1);
    const int shot = pose + 2;
    script.hold("F", shot, shot + 1);
    script.dumpEvery(shot, shot + 100);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.dump(shot)["slowBullets"].integer(), 1);
    const double startZ = vec3(result.dump(shot)["position"]).z;
    for (int update = 1; update <= 100; ++update) {
        const Json& bullets = result.dump(shot + update)["bullets"];
        ASSERT_EQ(bullets.size(), 1u) << update;
        EXPECT_NEAR(vec3(bullets[0]["position"]).z - startZ, 0.1 * update, 1e-3) << update;
    }
}

// F held, slow bullets, 20 ms frames, the wall 100 units (10 seconds) away. A shot needs more
// than 100 ms since the last: with 20 ms frames that is every 6th frame (5 frames are exactly
// 100 ms), each into the lowest free slot, the muzzle flash in the frame after each shot. After
// 50 shots every slot flies and F does nothing, until the first bullet reaches the wall and its
// slot 0 takes the next shot at once.
TEST_F(HeadlessFrames, HeldFireShootsEveryHundredMillisecondsIntoTheLowestFreeSlot) {
    ScriptText script(64, 48, 20);
    const int pose = faceTheNorthWall(script, 20);
    script.hold("S", pose, pose + 1);
    const int firstPass = pose + 2;
    const int lastFrame = firstPass + 560;
    script.hold("F", firstPass, lastFrame);
    script.dumpEvery(firstPass, lastFrame);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());

    std::vector<int> shotFrames;
    std::vector<int> shotSlots;
    std::set<int> previous = flyingSlots(result.dump(firstPass));
    int mostAtOnce = static_cast<int>(previous.size());
    int framesWithAllFlying = 0;
    for (int frame = firstPass + 1; frame <= lastFrame; ++frame) {
        const Json& state = result.dump(frame);
        ASSERT_TRUE(state.ok()) << frame;
        const std::set<int> slots = flyingSlots(state);
        EXPECT_EQ(static_cast<int>(slots.size()), state["activeBullets"].integer());
        std::vector<int> fired;
        std::set_difference(slots.begin(), slots.end(), previous.begin(), previous.end(),
                            std::back_inserter(fired));
        EXPECT_LE(fired.size(), 1u) << frame;
        EXPECT_EQ(state["muzzleFlash"].boolean(), !fired.empty()) << frame;
        if (!fired.empty()) {
            // The lowest slot that was free when the control pass fired (after the previous
            // frame's dump, the previous frame's impacts included).
            int lowest = 0;
            const Json& before = result.dump(frame - 1);
            std::set<int> flyingThen = flyingSlots(before);
            while (flyingThen.count(lowest) != 0) {
                ++lowest;
            }
            EXPECT_EQ(fired[0], lowest) << frame;
            shotFrames.push_back(frame);
            shotSlots.push_back(fired[0]);
        }
        mostAtOnce = std::max(mostAtOnce, static_cast<int>(slots.size()));
        framesWithAllFlying += slots.size() == 50 ? 1 : 0;
        previous = slots;
    }
    EXPECT_EQ(mostAtOnce, 50);
    ASSERT_GE(shotFrames.size(), 51u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(shotSlots[i], static_cast<int>(i));
    }
    for (std::size_t i = 1; i < 50; ++i) {
        EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 6) << i;
    }
    // 100 units at 10 units a second: the first bullet lands 500 frames after its shot, and
    // slot 0 fires again in that frame's control pass.
    EXPECT_EQ(shotSlots[50], 0);
    EXPECT_NEAR(shotFrames[50] - shotFrames[0], 500, 1);
    EXPECT_GT(framesWithAllFlying, 150);
}

// Frames of 60 ms: held F fires every second frame, and each bullet (72 units a frame) reaches
// room A's far wall, 60 units ahead, in the first update after its shot, the frame that draws
// its muzzle flash. The first 100 impacts each add a spark system, a decal in room A's leaf and
// the impact flash; from the 101st on the leaf is full and an impact gives sparks only.
TEST_F(HeadlessFrames, TheHundredAndFirstImpactInAFullLeafGivesSparksOnly) {
    ScriptText script(64, 48, 60);
    // From frame 12 on every frame lasts the full 60 ms.
    const int firstPass = 12;
    const int lastFrame = firstPass + 212;
    script.hold("F", firstPass, lastFrame);
    script.dumpEvery(firstPass, lastFrame);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    int impacts = 0;
    for (int frame = firstPass + 1; frame <= lastFrame; ++frame) {
        const Json& before = result.dump(frame - 1);
        const Json& state = result.dump(frame);
        ASSERT_TRUE(state.ok()) << frame;
        EXPECT_EQ(state["activeBullets"].integer(), 0) << frame;
        const bool impact = state["muzzleFlash"].boolean();
        // A spark system whose sparks all died in one frame is removed in the next.
        int spent = 0;
        const std::vector<std::string> kinds = before["particleKinds"].strings();
        const std::vector<int> live = before["liveParticles"].integers();
        for (std::size_t i = 0; i < kinds.size() && i < live.size(); ++i) {
            spent += kinds[i] == "spark" && live[i] == 0 ? 1 : 0;
        }
        EXPECT_EQ(sparkSystems(state), sparkSystems(before) - spent + (impact ? 1 : 0)) << frame;
        const int decals = state["decals"][ROOM_A - 1].integer();
        const int decalsBefore = before["decals"][ROOM_A - 1].integer();
        if (!impact) {
            EXPECT_EQ(decals, decalsBefore) << frame;
            EXPECT_FALSE(state["impactFlash"].boolean()) << frame;
            continue;
        }
        ++impacts;
        SCOPED_TRACE("impact " + std::to_string(impacts));
        EXPECT_EQ(decals, std::min(impacts, 100));
        EXPECT_EQ(state["impactFlash"].boolean(), impacts <= 100);
        EXPECT_EQ(static_cast<int>(state["decalRecords"].size()), std::min(impacts, 100));
        EXPECT_EQ(last(state["particleKinds"]).string(), "spark");
    }
    EXPECT_GE(impacts, 103);
}

// A camera outside the level, looking away from it (a spline file puts it there in spline
// mode): no polygon of the visible leaves lies ahead on the bullet's line, so the bullet keeps
// searching, flies 24 units a frame and is dropped in the update that takes it past 500 units
// from the camera, the 21st; no sparks, no decal, no impact flash.
TEST_F(HeadlessFrames, AShotWithNoTargetIsDroppedByTheRangeLimit) {
    // Spline 0, the look-at path, and spline 1, the camera's: each order 2 through one point
    // twice, so they stand still.
    directory.write("outside.spn", "2\n"
                                   "1\n0\n2\n1\n10\n0\n1000\n1\n1\n1\n"
                                   "110\n0\n700\n110\n0\n700\n"
                                   "1\n0\n2\n1\n10\n0\n1000\n1\n1\n1\n"
                                   "110\n0\n500\n110\n0\n500\n");
    ScriptText script(64, 48, 20);
    script.setting("startdlg ok outside.spn");
    script.hold("M", 11, 12);
    const int shot = 14;
    script.hold("F", shot, shot + 1);
    script.dumpEvery(shot, shot + 25);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    const Json& aim = result.dump(shot);
    EXPECT_EQ(aim["cameraMode"].integer(), 2);
    const Vec3 camera = vec3(aim["position"]);
    EXPECT_NEAR(length(camera - Vec3{110, 0, 500}), 0.0, 1e-3);
    EXPECT_GT(dot(viewDirection(aim["orientation"]), Vec3{0, 0, 1}), 0.99999);
    EXPECT_EQ(aim["visibleLeaves"].integers(), std::vector<int>{aim["leaf"].integer()});
    const int systems = aim["particleSystems"].integer();

    for (int update = 1; update <= 20; ++update) {
        SCOPED_TRACE(update);
        const Json& state = result.dump(shot + update);
        ASSERT_EQ(state["bullets"].size(), 1u);
        const Json& bullet = state["bullets"][0];
        EXPECT_EQ(bullet["searching"].integer(), 1);
        EXPECT_NEAR(length(vec3(bullet["position"]) - camera), 24.0 * update, 1e-3);
    }
    for (int update = 21; update <= 25; ++update) {
        const Json& state = result.dump(shot + update);
        EXPECT_EQ(state["activeBullets"].integer(), 0) << update;
        EXPECT_FALSE(state["impactFlash"].boolean());
        EXPECT_EQ(state["particleSystems"].integer(), systems);
        EXPECT_EQ(state["decalRecords"].size(), 0u);
    }
}

// A decal is drawn with its leaf every frame the leaf is visible: laid with 2000 draws to go,
// it is drawn in the frame it was laid in and 1999 more, and is gone from the leaf after the
// 2000th. (F from frame 2: the first shot comes more than 100 ms after start-up, at frame 6.)
TEST_F(HeadlessFrames, ADecalIsDrawnTwoThousandTimesAndThenRemoved) {
    ScriptText script(64, 48, 20);
    script.hold("F", 2, 7);
    const int lastFrame = 2030;
    script.dumpEvery(2, 30);
    for (int frame = 100; frame < 1990; frame += 100) {
        script.dump(frame);
    }
    script.dumpEvery(1990, lastFrame);
    const HeadlessResult result = runHeadless(script);
    ASSERT_EQ(result.exitCode, 0);
    int laid = 0;
    for (int frame = 2; frame <= 30 && laid == 0; ++frame) {
        if (result.dump(frame)["decalRecords"].size() == 1) {
            laid = frame;
        }
    }
    ASSERT_GT(laid, 0);
    for (const Json& state : result.dumps) {
        const int frame = state["frame"].integer();
        EXPECT_EQ(state["visibleLeaves"][0].integer(), ROOM_A) << frame;
        const int draws = frame - laid + 1;
        if (draws < 1) {
            EXPECT_EQ(state["decalRecords"].size(), 0u) << frame;
        } else if (draws < 2000) {
            ASSERT_EQ(state["decalRecords"].size(), 1u) << frame;
            EXPECT_EQ(state["decalRecords"][0]["framesLeft"].integer(), 2000 - draws) << frame;
        } else {
            EXPECT_EQ(state["decalRecords"].size(), 0u) << frame;
            EXPECT_EQ(state["decals"][ROOM_A - 1].integer(), 0) << frame;
        }
    }
    EXPECT_TRUE(result.dump(laid + 1998).ok());
    EXPECT_TRUE(result.dump(laid + 1999).ok());
}

} // namespace
