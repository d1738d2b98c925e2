// Walk mode's body in level files: a small room of the test's own (steps of 16 and 24 units, a
// wall, a pool of water) and a shared level's staircase and ledge (skipped when the shared
// levels are absent). The body is driven as the frame drives it, one walkCamera call a frame;
// the floor under it is found apart from the traces, from the compiled tree's solid leaves.
#include "../collision/RestlessWalk.h"
#include "app/MapLevel.h"
#include "app/WalkMovement.h"
#include "collision/CollisionTree.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "objects/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float FRAME_SECONDS = 0.02f;
// The eye above the floor may differ from the body's figure by the traces' gap and the floor
// search's step.
constexpr double EYE_TOLERANCE = 0.5;

struct Walker {
    CompiledLevel level;
    MapWorld map;
    CollisionTree tree;
    WalkBody body;
    Camera camera;

    void build() {
        buildMapWorld(level, map);
        buildCollisionTree(tree, map.collision);
    }

    WalkLevel walkLevel() const { return {tree, map.liquids}; }

    void place(const Vector3d& eye, float yaw, float pitch = 0.0f) {
        const Vector3d p = map.transform.apply(eye);
        camera.position =
            Vector(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
        camera.orientation = mapFacing(yaw, pitch);
        startWalking(body, walkLevel(), camera);
    }

    // One frame with the keys held: forward (+1) or back (−1), right or left, up or down.
    void frame(float forward, float right = 0.0f, float up = 0.0f) {
        camera.moveZ = -forward;
        camera.moveX = right;
        camera.moveY = up;
        camera.frameTime = FRAME_SECONDS;
        walkCamera(body, walkLevel(), camera);
    }

    Vector3d eye() const {
        const Vector& p = camera.position;
        return map.transform.toMap(Vector3d(p.x, p.y, p.z));
    }

    bool solidAt(const Vector3d& point) const {
        const CompiledLeaf& leaf = leafAt(level, point);
        return leaf.solid || leaf.detail;
    }

    // The highest floor under the body's footprint: the top of the solid below each of its
    // corners and its middle, searched down from the eye.
    double floorUnder(const Vector3d& eye) const {
        constexpr double STEP = 0.25;
        constexpr double DEPTH = 512.0;
        const double half = WALK_BODY_WIDTH * 0.5 - 1.0;
        double highest = -1e9;
        for (const double dx : {-half, 0.0, half}) {
            for (const double dy : {-half, 0.0, half}) {
                for (double z = eye.z; z > eye.z - DEPTH; z -= STEP) {
                    if (solidAt({eye.x + dx, eye.y + dy, z})) {
                        highest = std::max(highest, z);
                        break;
                    }
                }
            }
        }
        return highest;
    }
};

// ---- A room of its own ----

// Inside (0, 0, 0) to (1024, 512, 256): in its south lane (y 0..128) a block 16 high from x 256
// to 512, in its middle lane (y 192..320) one 24 high, and in the north-east corner (x 640..1024,
// y 384..512) a pool of water 128 deep standing on the floor.
struct StepRoom : Walker {
    StepRoom() {
        MapFile file;
        file.name = "step_room.map";
        MapEntity& world = file.entities.emplace_back();
        world.keys = {{"classname", "worldspawn"}};
        world.brushes = {
            boxBrush({-16, -16, -16}, {1040, 528, 0}, "floor", false),
            boxBrush({-16, -16, 256}, {1040, 528, 272}, "ceiling", false),
            boxBrush({-16, -16, 0}, {0, 528, 256}, "wall", false),
            boxBrush({1024, -16, 0}, {1040, 528, 256}, "wall", false),
            boxBrush({0, -16, 0}, {1024, 0, 256}, "wall", false),
            boxBrush({0, 512, 0}, {1024, 528, 256}, "wall", false),
            boxBrush({256, 0, 0}, {512, 128, 16}, "step", false),
            boxBrush({256, 192, 0}, {512, 320, 24}, "step", false),
            boxBrush({640, 384, 0}, {1024, 512, 128}, "*04water1", false),
        };
        file.entities.push_back(
            {{{"classname", "info_player_start"}, {"origin", "128 64 24"}}, {}, {}});
        std::vector<MapMessage> messages;
        compileMap(file, level, messages);
        build();
    }
};

TEST(WalkMode, ClimbsAStepOf16AndStopsAtOneOf24) {
    struct Case {
        double lane;
        double height;
        bool climbed;
    };
    const Case cases[] = {{64, 16, true}, {256, 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        StepRoom room;
        room.place({128, c.lane, EYE_HEIGHT}, 0.0f);
        EXPECT_TRUE(room.body.onGround);
        // A second at 320 units a second: from x 128 to 448, over the block's middle.
        for (int frame = 0; frame < 50; ++frame) {
            room.frame(1.0f);
            ASSERT_FALSE(room.solidAt(room.eye())) << frame;
        }
        const Vector3d eye = room.eye();
        if (c.climbed) {
            EXPECT_NEAR(eye.x, 448.0, 2.0);
            EXPECT_NEAR(eye.z, c.height + WALK_EYE_HEIGHT, EYE_TOLERANCE);
        } else {
            EXPECT_NEAR(eye.x, 256.0 - WALK_BODY_WIDTH * 0.5, EYE_TOLERANCE);
            EXPECT_NEAR(eye.z, WALK_EYE_HEIGHT, EYE_TOLERANCE);
        }
        EXPECT_NEAR(eye.y, c.lane, 1e-3);
        EXPECT_TRUE(room.body.onGround);
    }
}

// Straight at the west wall the body stops a half width from it; at a slant it slides along it.
TEST(WalkMode, AWallStopsTheBodyAndItSlidesAlongIt) {
    StepRoom room;
    room.place({128, 64, EYE_HEIGHT}, 180.0f);
    for (int frame = 0; frame < 50; ++frame) {
        room.frame(1.0f);
    }
    EXPECT_NEAR(room.eye().x, WALK_BODY_WIDTH * 0.5, EYE_TOLERANCE);
    EXPECT_NEAR(room.eye().y, 64.0, 1e-3);

    room.place({128, 64, EYE_HEIGHT}, 135.0f);
    for (int frame = 0; frame < 25; ++frame) {
        room.frame(1.0f);
    }
    EXPECT_NEAR(room.eye().x, WALK_BODY_WIDTH * 0.5, EYE_TOLERANCE);
    EXPECT_GT(room.eye().y, 64.0 + 100.0);
    EXPECT_NEAR(room.eye().z, WALK_EYE_HEIGHT, EYE_TOLERANCE);
}

// Let go in mid-air the body falls under gravity, faster each frame, and lands on the floor.
TEST(WalkMode, GravityBringsTheBodyDownToRestOnTheFloor) {
    StepRoom room;
    room.place({128, 400, 200}, 0.0f);
    EXPECT_FALSE(room.body.onGround);
    std::vector<double> heights;
    for (int frame = 0; frame < 50; ++frame) {
        room.frame(0.0f);
        heights.push_back(room.eye().z);
    }
    // Falling from rest: 800 · t² / 2 after t seconds, within the first frames' rounding.
    EXPECT_NEAR(heights[0] - heights[9], 0.5 * WALK_GRAVITY * (0.2 * 0.2 - 0.02 * 0.02), 4.0);
    EXPECT_GT(heights[9] - heights[10], heights[1] - heights[2]);
    EXPECT_NEAR(heights.back(), WALK_EYE_HEIGHT, EYE_TOLERANCE);
    EXPECT_TRUE(room.body.onGround);
}

// In the pool the body floats where it is, rises with the up key and swims along the view.
TEST(WalkMode, InWaterTheBodySwims) {
    StepRoom room;
    const Vector3d start{832, 448, 80};
    room.place(start, 0.0f);
    for (int frame = 0; frame < 25; ++frame) {
        room.frame(0.0f);
    }
    EXPECT_TRUE(room.body.swimming);
    EXPECT_NEAR(room.eye().z, start.z, 1e-3);

    for (int frame = 0; frame < 5; ++frame) {
        room.frame(0.0f, 0.0f, 1.0f);
    }
    EXPECT_NEAR(room.eye().z, start.z + SWIM_SPEED * 0.1, 0.5);

    room.place(start, 0.0f, -45.0f);
    for (int frame = 0; frame < 5; ++frame) {
        room.frame(1.0f);
    }
    const double along = SWIM_SPEED * 0.1 / std::sqrt(2.0);
    EXPECT_NEAR(room.eye().x, start.x + along, 0.5);
    EXPECT_NEAR(room.eye().z, start.z - along, 0.5);
}

// A body set down across the floor (an eye posed too low) is lifted out of it, and one set
// across the ceiling is lowered out of it, not lifted into the solid above.
TEST(WalkMode, ABodyPosedAcrossTheFloorOrCeilingIsMovedOutOfIt) {
    StepRoom room;
    room.place({128, 400, 30}, 0.0f);
    room.frame(0.0f);
    EXPECT_NEAR(room.eye().z, WALK_EYE_HEIGHT, 1.5);
    EXPECT_TRUE(room.body.onGround);

    room.place({128, 400, 250}, 0.0f);
    const double top = WALK_BODY_HEIGHT - WALK_EYE_HEIGHT;
    EXPECT_LE(room.eye().z, 256.0 - top);
    EXPECT_GT(room.eye().z, 256.0 - top - 1.5);
    EXPECT_FALSE(room.solidAt(room.eye()));
}

// ---- A shared level ----

class SharedLevelWalk : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/lq/lq1/maps/lq_e1m1.map";
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is not there";
        }
        std::vector<MapMessage> messages;
        ASSERT_TRUE(compileMapFile(path, walker.level, messages));
        walker.build();
    }

    Walker walker;
};

// West from the pose beside lq_e1m1's stairwell ("view2" of the reference poses) the floor rises
// by four steps of 16 units; walking them the eye stays 46 units above the floor under the body,
// frame after frame, and never enters a solid leaf.
TEST_F(SharedLevelWalk, UpAStaircaseTheEyeFollowsTheSteps) {
    walker.place({177, -471, 217}, 180.0f);
    for (int frame = 0; frame < 50; ++frame) {
        walker.frame(0.0f);
    }
    const double bottom = walker.eye().z;
    double highest = bottom;
    int rises = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const double before = walker.eye().z;
        walker.frame(1.0f);
        const Vector3d eye = walker.eye();
        ASSERT_FALSE(walker.solidAt(eye)) << frame;
        ASSERT_TRUE(walker.body.onGround) << frame;
        EXPECT_NEAR(eye.z - walker.floorUnder(eye), WALK_EYE_HEIGHT, EYE_TOLERANCE) << frame;
        EXPECT_LE(eye.z - before, WALK_STEP_HEIGHT) << frame;
        rises += eye.z > before + 1.0 ? 1 : 0;
        highest = std::max(highest, eye.z);
    }
    EXPECT_EQ(rises, 4);
    EXPECT_NEAR(highest - bottom, 64.0, EYE_TOLERANCE);
    EXPECT_LT(walker.eye().x, -309.0);
}

// East from the pose "view8" of the reference poses the floor ends at a ledge high above the
// floor of the hall below: the body walks off it, falls faster and faster, and comes to rest 46
// units above the lower floor.
TEST_F(SharedLevelWalk, OffALedgeGravityBringsTheEyeDown) {
    walker.place({-2296, 728, 504}, 0.0f);
    for (int frame = 0; frame < 25; ++frame) {
        walker.frame(0.0f);
    }
    ASSERT_TRUE(walker.body.onGround);
    const double top = walker.eye().z;
    std::vector<double> drops;
    for (int frame = 0; frame < 100; ++frame) {
        const double before = walker.eye().z;
        walker.frame(frame < 15 ? 1.0f : 0.0f);
        ASSERT_FALSE(walker.solidAt(walker.eye())) << frame;
        drops.push_back(before - walker.eye().z);
    }
    const Vector3d eye = walker.eye();
    EXPECT_LT(eye.z, top - 100.0);
    // The fall gathers speed: its fastest frame drops more than 800 · 0.3 s · 0.02 s.
    EXPECT_GT(*std::max_element(drops.begin(), drops.end()), WALK_GRAVITY * 0.3 * FRAME_SECONDS);
    EXPECT_FALSE(walker.body.swimming);
    EXPECT_TRUE(walker.body.onGround);
    EXPECT_NEAR(eye.z - walker.floorUnder(eye), WALK_EYE_HEIGHT, EYE_TOLERANCE);
}

// A restless walker (turning, sidestepping, jumping, frames short and long) from each reference
// pose of the level: after every frame its eye is in an open leaf and its body across no face.
TEST_F(SharedLevelWalk, ARestlessWalkNeverEndsInsideTheLevel) {
    const Vector3d poses[] = {
        {968, 1456, 110}, {177, -471, 217}, {-165, 296, 615}, {-2296, 728, 504}};
    std::mt19937 random(23);
    int moved = 0;
    for (const Vector3d& pose : poses) {
        walker.place(pose, 0.0f);
        const Vector3d start = walker.eye();
        for (int frame = 0; frame < 1500; ++frame) {
            steerRestlessly(walker.camera, frame, random);
            turnUpright(walker.camera);
            walkCamera(walker.body, walker.walkLevel(), walker.camera);
            ASSERT_FALSE(walker.solidAt(walker.eye())) << pose.x << " " << frame;
            ASSERT_FALSE(boxOverlaps(walker.tree, bodyCentre(walker.camera.position),
                                     walkHalfExtents(), walker.body.scratch))
                << pose.x << " " << frame;
        }
        const Vector3d end = walker.eye();
        moved += std::hypot(end.x - start.x, end.y - start.y) > 200.0 ? 1 : 0;
    }
    EXPECT_GE(moved, 2);
}

} // namespace
