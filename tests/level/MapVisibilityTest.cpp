// The engine's own per-frame steps on a compiled level: findLeaf for the camera, the frustum of
// a real GL view and the portal walk, in the two rooms joined by a doorway.
#include "level/MapWorld.h"
#include "render/Frustum.h"
#include "render/RenderScene.h"
#include "render/Visibility.h"
#include "support/GlTest.h"

#include <set>

namespace {

class CompiledRooms : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        setupGL();
        resizeView(256, 256);
        MapFile map;
        std::vector<MapMessage> messages;
        ASSERT_TRUE(readMapFile(std::string(SANDREL_TEST_MAPS) + "/two_rooms.map", map, messages));
        CompiledLevel level;
        compileMap(map, level, messages);
        buildMapWorld(level, rooms);
    }

    Vector at(const Vector3d& mapPoint) const {
        const Vector3d p = rooms.transform.apply(mapPoint);
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }

    int leafAt(const Vector3d& mapPoint) const { return findLeaf(at(mapPoint), *rooms.world.root); }

    std::set<int> visibleFrom(const Camera& camera) {
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        markVisibleLeaves(rooms.world.tree, findLeaf(camera.position, *rooms.world.root), camera,
                          frustum);
        std::set<int> visible;
        rooms.world.tree.leafList.forEach([&](NodeRef& ref) {
            if (ref.node->visible) {
                visible.insert(ref.node->id);
            }
            ref.node->visible = 0;
        });
        return visible;
    }

    MapWorld rooms;
};

TEST_F(CompiledRooms, RoomBIsSeenThroughTheDoorwayOnlyWhenTheCameraFacesIt) {
    const int roomA = leafAt({64, 128, 24});
    const int doorway = leafAt({264, 128, 24});
    const int roomB = leafAt({400, 128, 64});
    ASSERT_EQ((std::set<int>{roomA, doorway, roomB}).size(), 3u);
    // At the start, looking east (map +x, the world's +x) at the doorway.
    EXPECT_EQ(visibleFrom(cameraAt(rooms.spawn, 90)), (std::set<int>{roomA, doorway, roomB}));
    // Looking west, at room A's far wall.
    EXPECT_EQ(visibleFrom(cameraAt(rooms.spawn, -90)), (std::set<int>{roomA}));
    // In room A's north-west corner looking south along its west wall: the doorway lies far to
    // the left, outside the view.
    EXPECT_EQ(visibleFrom(cameraAt(at({16, 240, 24}), 180)), (std::set<int>{roomA}));
    // From room B looking west, room A is seen through the doorway.
    EXPECT_EQ(visibleFrom(cameraAt(at({480, 128, 48}), -90)),
              (std::set<int>{roomA, doorway, roomB}));
}

} // namespace
