#include "ShellFixture.h"
#include "app/MapLevel.h"
#include "effects/ParticleTypes.h"
#include "level/OpenSpace.h"

#include <string>

namespace {

const std::string TWO_ROOMS = std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";

// A point of map space in the world.
Vector world(double x, double y, double z) {
    const Vector3d point = LevelTransform{}.apply(Vector3d(x, y, z));
    return {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
}

class Reload : public ShellTest {
protected:
    void SetUp() override {
        directory.copyAssets();
        createWindow();
        program->mapPath = TWO_ROOMS;
        ASSERT_TRUE(startUp(*program));
    }

    int decals() const {
        int count = 0;
        program->world.tree.leafList.forEach(
            [&count](const NodeRef& ref) { count += ref.node->decalCount; });
        return count;
    }

    // Builds the two rooms again and swaps them in as a reload does, the upload sent whole.
    void swapInTwoRooms(BuiltLevel& level) {
        const GlCapabilities capabilities = mapLevelCapabilities(*program);
        ASSERT_TRUE(buildMapLevel({TWO_ROOMS, {}}, capabilities, level));
        const std::unique_ptr<LevelFileUpload> upload =
            startMapLevelUpload(*program, level, capabilities);
        while (!upload->send(1.0)) {
        }
        swapInMapLevel(*program, level, *upload);
    }
};

TEST_F(Reload, TheSwapLeavesNothingPointingIntoTheOldLevel) {
    renderFrame(*program);
    // A bullet on its way to a wall of the old tree, a decal on it and sparks in its leaves.
    BspNode* oldLeaf = findLeafNode(program->world.tree, program->currentLeaf);
    ASSERT_NE(oldLeaf, nullptr);
    Bullet& bullet = program->bullets->bullets[3];
    bullet.active = true;
    bullet.target = oldLeaf;
    bullet.targetLeaf = oldLeaf->id;
    oldLeaf->decals.insert(new Decal());
    oldLeaf->decalCount = 1;
    createFountain(program->particleManager, program->textures.get(), camera().position);
    const BspNode* oldRoot = program->world.root.get();

    BuiltLevel level;
    swapInTwoRooms(level);
    const BspNode* newRoot = program->world.root.get();
    ASSERT_NE(newRoot, oldRoot);

    EXPECT_EQ(program->levelVersion, 2);
    EXPECT_EQ(level.world.root.get(), oldRoot);
    EXPECT_FALSE(bullet.active);
    EXPECT_EQ(bullet.target, nullptr);
    EXPECT_EQ(bullet.targetLeaf, 0);
    EXPECT_EQ(program->particleManager.systemCount, 0);
    EXPECT_EQ(decals(), 0);
    EXPECT_TRUE(program->visibleLeaves.empty());
    EXPECT_EQ(program->collisionTree.polygons.size(), program->levelFile->map.collision.size());
    releaseWorld(level.world);
    level.file.reset();
    // The next frame walks, collides and draws the new tree alone.
    renderFrame(*program);
    EXPECT_FALSE(program->visibleLeaves.empty());
    EXPECT_EQ(findLeafNode(program->world.tree, program->currentLeaf)->decalCount, 0);
}

TEST_F(Reload, ACameraInOpenSpaceStaysOneInASolidMovesToTheNearestOpenLeaf) {
    const Vector open = world(128, 128, 64);
    // Inside room A's west wall, 8 units from the room.
    const Vector walled = world(-8, 128, 64);
    ASSERT_TRUE(inOpenSpace(program->world, open, 1.0f));
    ASSERT_FALSE(inOpenSpace(program->world, walled, 0.0f));
    program->cameras[0].position = open;
    program->cameras[1].position = walled;
    const Quaternion facing = program->cameras[1].orientation;

    BuiltLevel level;
    swapInTwoRooms(level);
    releaseWorld(level.world);

    EXPECT_EQ(program->cameras[0].position.x, open.x);
    EXPECT_EQ(program->cameras[0].position.y, open.y);
    EXPECT_EQ(program->cameras[0].position.z, open.z);
    const Vector moved = program->cameras[1].position;
    EXPECT_TRUE(inOpenSpace(program->world, moved, 1.0f));
    // Into room A, beside the wall, not into room B across the level.
    EXPECT_LT(moved.x, world(272, 0, 0).x);
    EXPECT_EQ(program->cameras[1].orientation.w, facing.w);
}

} // namespace
