// The engine's own per-frame steps on a compiled level: findLeaf for the camera, the frustum of
// a real GL view and the portal walk, in the two rooms joined by a doorway.
#include "level/MapWorld.h"
#include "lighting/TempDirectory.h"
#include "render/Frustum.h"
#include "render/RenderScene.h"
#include "render/Visibility.h"
#include "support/GlTest.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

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

// A room whose far wall has a slot 1 unit wide and 2 high on the top of a ledge; past the wall
// the ledge runs on 30 units and drops to the floor, so the space over the drop is cut by the
// ledge's top plane into leaves above and below it. From just back from the wall and at or beside
// that plane, the space below shows through the slot only in a sliver. The map is written by the
// test into a temporary folder and compiled like any level file.
class CompiledLedge : public GlTest {
protected:
    static constexpr float LEDGE_TOP = 64.0f;
    static constexpr float WALL = 128.0f;

    void SetUp() override {
        GlTest::SetUp();
        setupGL();
        resizeView(256, 256);
        const TempDirectory folder;
        const std::string path = folder / "ledge.map";
        std::ofstream(path) << ledgeMap();
        MapFile map;
        std::vector<MapMessage> messages;
        ASSERT_TRUE(readMapFile(path, map, messages));
        CompiledLevel level;
        compileMap(map, level, messages);
        buildMapWorld(level, ledge);
    }

    // An axis-aligned solid box brush, its faces' points wound as the format has them.
    static std::string box(float x0, float y0, float z0, float x1, float y1, float z1) {
        std::ostringstream text;
        const auto point = [&](float x, float y, float z) {
            text << "( " << x << ' ' << y << ' ' << z << " ) ";
        };
        const auto face = [&](const float(&p)[9]) {
            point(p[0], p[1], p[2]);
            point(p[3], p[4], p[5]);
            point(p[6], p[7], p[8]);
            text << "wall 0 0 0 1 1\n";
        };
        text << "{\n";
        face({x0, y0, z0, x0, y0 + 1, z0, x0, y0, z0 + 1});
        face({x1, y1, z1, x1, y1, z1 + 1, x1, y1 + 1, z1});
        face({x0, y0, z0, x0, y0, z0 + 1, x0 + 1, y0, z0});
        face({x1, y1, z1, x1 + 1, y1, z1, x1, y1, z1 + 1});
        face({x0, y0, z0, x0 + 1, y0, z0, x0, y0 + 1, z0});
        face({x1, y1, z1, x1, y1 + 1, z1, x1 + 1, y1, z1});
        text << "}\n";
        return text.str();
    }

    static std::string ledgeMap() {
        std::string text = "{\n\"classname\" \"worldspawn\"\n";
        // The shell round the open space x −64…64, y 0…400, z 0…128.
        text += box(-72, -8, -8, 72, 408, 0) + box(-72, -8, 128, 72, 408, 136);
        text += box(-72, -8, 0, -64, 408, 128) + box(64, -8, 0, 72, 408, 128);
        text += box(-64, -8, 0, 64, 0, 128) + box(-64, 400, 0, 64, 408, 128);
        // The wall at y 128…136 round the slot x −0.5…0.5, z 64…66.
        text += box(-64, WALL, 0, -0.5f, WALL + 8, 128) + box(0.5f, WALL, 0, 64, WALL + 8, 128);
        text += box(-0.5f, WALL, 0, 0.5f, WALL + 8, LEDGE_TOP);
        text += box(-0.5f, WALL, LEDGE_TOP + 2, 0.5f, WALL + 8, 128);
        // The ledge beyond it.
        text += box(-64, WALL + 8, 0, 64, WALL + 38, LEDGE_TOP);
        text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 64 32\"\n}\n";
        return text;
    }

    Vector at(const Vector3d& mapPoint) const {
        const Vector3d p = ledge.transform.apply(mapPoint);
        return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    }

    // Leaf id → pixels of it in the id picture: every leaf's triangles in a colour of their own,
    // the depth test on. A triangle in a plane through the eye covers no area, but the
    // rasteriser may still light a pixel of it with a depth that beats the wall in front.
    std::map<int, int> seenLeaves(const Camera& camera) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_CULL_FACE);
        flatColourState();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        glBegin(GL_TRIANGLES);
        for (int id = 1; id <= ledge.world.tree.leafCount; ++id) {
            glColor3ub(GLubyte(id & 255), GLubyte(id >> 8), 255);
            for (const Polygon& polygon : findLeafNode(ledge.world.tree, id)->polygons) {
                const Vector a = polygon.vertices[0].position;
                const Vector normal = crossProduct(polygon.vertices[1].position - a,
                                                   polygon.vertices[2].position - a);
                if (std::fabs(dotProduct(camera.position - a, normal)) < 1e-6f) {
                    continue;
                }
                for (const Vertex& vertex : polygon.vertices) {
                    glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
                }
            }
        }
        glEnd();
        glPopMatrix();
        glFinish();
        glPopAttrib();
        return leafPixelCounts(gl.pixels());
    }

    std::set<int> walkedLeaves(const Camera& camera) {
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        glPopMatrix();
        std::vector<int> marked;
        markVisibleLeaves(ledge.world.tree, findLeaf(camera.position, *ledge.world.root), camera,
                          frustum, &marked);
        ledge.world.tree.leafList.forEach([](NodeRef& ref) { ref.node->visible = false; });
        return {marked.begin(), marked.end()};
    }

    MapWorld ledge;
};

TEST_F(CompiledLedge, TheSpaceBelowTheLedgesPlaneIsMarkedWhereverItShows) {
    // Below the ledge's top plane, past the drop.
    const int below = findLeaf(at({0, 200, 32}), *ledge.world.root);
    int belowShown = 0;
    // World units above (positive) or below the ledge's top plane; map units are 8 to one.
    for (const float height : {1.0f, 0.37f, 0.01f, 0.0f, -0.01f, -0.37f, -1.0f}) {
        for (const float back : {1.05f, 3.0f}) {
            for (const float pitch : {0.0f, 4.0f, -4.0f}) {
                // Yaw 0 looks along the map's +y.
                const Camera camera =
                    cameraAt(at({0, WALL - 8 * back, LEDGE_TOP + 8 * height}), 0, pitch);
                const std::map<int, int> seen = seenLeaves(camera);
                const std::set<int> walked = walkedLeaves(camera);
                belowShown += seen.count(below) ? 1 : 0;
                for (const auto& [id, pixels] : seen) {
                    EXPECT_TRUE(walked.count(id)) << "leaf " << id << " shows in " << pixels
                                                  << " pixels but is not marked; eye " << height
                                                  << " from the ledge's plane and " << back
                                                  << " back from the wall, pitch " << pitch;
                }
            }
        }
    }
    // The slot does show the space below.
    EXPECT_GT(belowShown, 0);
}

} // namespace
