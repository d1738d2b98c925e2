// The walk and the drawer against the picture, on every shared level, from poses spread through
// the level's open space:
//
// - the id buffer: every leaf's triangles drawn in a colour of its own with the depth test on
//   and nothing left out, the frame read back; every leaf whose colour shows must be one the
//   walk marked. A failure says whether the line of sight to the leaf crosses a solid leaf of
//   the compiled tree: then no chain of portals leads there and the picture sees it through a
//   gap in the faces, not past a fault of the walk. A leaf that the picture drawn with the near
//   plane close to the eye does not show at all is not counted (see seenLeavesClose);
// - no holes: the frame the level files' drawer paints (the batched mesh, depth test on) shows
//   the clear colour nowhere but where a sky face, or a face the level hides (skip,
//   nodraw...), is the nearest surface. Those are found from a second depth-tested picture of
//   every triangle, sky and hidden faces white and the rest black, over a grey clear: its white
//   pixels are the only ones allowed to stay clear. The poses keep the camera's sphere clear of
//   the walls, as the player's is, so that the near plane never cuts into a wall;
// - recorded poses: the id-buffer check at poses where the walk once left a leaf that shows
//   unmarked.
#include "app/MainWindow.h"
#include "level/Csg.h"
#include "level/LevelMesh.h"
#include "level/MapWorld.h"
#include "level/OpenSpace.h"
#include "level/SurfaceKind.h"
#include "render/Frustum.h"
#include "render/LevelDrawing.h"
#include "render/MapDrawing.h"
#include "render/RenderScene.h"
#include "render/Visibility.h"
#include "support/GlTest.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
constexpr int ID_POSES = 500;
constexpr int PICTURE_POSES = 100;
// Room around each pose for the camera sphere (radius 1) and the near plane (0.8 ahead).
constexpr float CLEARANCE = 1.5f;
constexpr std::uint32_t SEED = 16;
// The camera's sphere, which collisions keep out of the walls: the near plane lies inside it.
constexpr float CAMERA_RADIUS = 1.0f;
// The drawer paints every leaf in the no-holes pictures, not just those the walk marks: the
// walk still leaves a few leaves unmarked that show (the id-buffer check finds them), and this
// check is about the compiled faces.
constexpr bool PAINT_ALL_LEAVES = true;
// The near plane of the id picture that checks an unmarked leaf: well inside the camera's sphere.
constexpr double CLOSE_NEAR_DISTANCE = 0.1;

// The painter's clear colour here: magenta, which no face's colour below is.
constexpr GLubyte CLEAR[3] = {255, 0, 255};
constexpr GLubyte FACE_GREY = 150;

bool isSky(const std::string& texture) {
    return texture.size() >= 3 && (texture[0] == 's' || texture[0] == 'S') &&
           (texture[1] == 'k' || texture[1] == 'K') && (texture[2] == 'y' || texture[2] == 'Y');
}

struct Pose {
    Vector position;
    float yaw;
    float pitch;
};

// A pose that once showed a leaf the walk left unmarked: the camera at a point of the level
// file, in map units, turned by an orientation in world axes as the state dump prints it.
struct RecordedPose {
    const char* level;
    const char* what;
    Vector3d mapPoint;
    Quaternion orientation;
    // A map point in the leaf the pose looks into: it shows in the picture, so the pose still
    // looks where it was recorded to whatever numbers the compiler gives the leaves.
    Vector3d beyond;
};

const RecordedPose RECORDED_POSES[] = {
    {"qbspfeatures.map",
     "0.4 map units above the horizontal portal at z = 104, looking along it",
     {36.9, 72.4, 104.4},
     {0.3972f, 0.8248f, 0.3900f, -0.0987f},
     {64, 32, 103}},
};

std::string describe(const Pose& pose) {
    std::ostringstream text;
    text << "camera (" << pose.position.x << ", " << pose.position.y << ", " << pose.position.z
         << ") yaw " << pose.yaw << " pitch " << pose.pitch;
    return text.str();
}

// The drawer's leaf contents: the levels here hold no decals, bullets or particles.
class NoContents : public LeafContents {
public:
    void drawDecal(const Decal&) override {}
    void drawBullets(int) override {}
    void drawParticles(int) override {}
};

class SharedLevelViews : public GlTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        const std::string path = std::string(SANDREL_SHARED_LEVELS) + "/" + GetParam();
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is not here";
        }
        ASSERT_TRUE(gl.create(WIDTH, HEIGHT, LEVEL_FILE_PIXEL_FORMAT.depthBits));
        setupGL();
        resizeView(WIDTH, HEIGHT);
        std::vector<MapMessage> messages;
        ASSERT_TRUE(compileMapFile(path, compiled, messages));
        buildMapWorld(compiled, level);
        MapFile map;
        ASSERT_TRUE(readMapFile(path, map, messages));
        recordLists(hiddenFaces(map));
        prepareDrawer();
    }

    void TearDown() override {
        if (idList != 0) {
            glDeleteLists(idList, 2);
            glDeleteTextures(1, &texture);
        }
        GlTest::TearDown();
    }

    // The pieces of the level's hidden sides left after CSG, in world coordinates: the compiler
    // draws none of them, and where one bounds open space nothing is behind it.
    std::vector<std::vector<Vector>> hiddenFaces(const MapFile& map) {
        LevelBrushes brushes;
        std::vector<MapMessage> messages;
        buildBrushes(map, brushes, messages);
        std::vector<std::vector<Vector>> hidden;
        for (const LevelFace& face : csgFaces(brushes)) {
            if (brushes.brushes[size_t(face.brush)].sides[size_t(face.side)].drawn) {
                continue;
            }
            std::vector<Vector>& points = hidden.emplace_back();
            for (const Vector3d& point : face.winding.points) {
                const Vector3d world = level.transform.apply(point);
                points.emplace_back(float(world.x), float(world.y), float(world.z));
            }
        }
        return hidden;
    }

    // The id picture's list (leaf id in red and green, blue 255) and the sky picture's (sky and
    // hidden faces white); every polygon gets the grey texture for the drawer.
    void recordLists(const std::vector<std::vector<Vector>>& hidden) {
        const GLubyte grey[4 * 4] = {
            FACE_GREY, FACE_GREY, FACE_GREY, 255, FACE_GREY, FACE_GREY, FACE_GREY, 255,
            FACE_GREY, FACE_GREY, FACE_GREY, 255, FACE_GREY, FACE_GREY, FACE_GREY, 255};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, grey);
        idList = glGenLists(2);
        for (const bool sky : {false, true}) {
            glNewList(idList + (sky ? 1 : 0), GL_COMPILE);
            glBegin(GL_TRIANGLES);
            for (int id = 1; id <= level.world.tree.leafCount; ++id) {
                BspNode& leaf = *findLeafNode(level.world.tree, id);
                const std::vector<int>& names = level.polygonTextures[size_t(id - 1)];
                for (int i = 0; i < leaf.polygonCount(); ++i) {
                    leaf.polygons[size_t(i)].texture = texture;
                    if (sky) {
                        const GLubyte shade =
                            isSky(level.textures[size_t(names[size_t(i)])]) ? 255 : 0;
                        glColor3ub(shade, shade, shade);
                    } else {
                        glColor3ub(GLubyte(id & 255), GLubyte(id >> 8), 255);
                    }
                    for (const Vertex& vertex : leaf.polygons[size_t(i)].vertices) {
                        glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
                    }
                }
            }
            glEnd();
            if (sky) {
                glColor3ub(255, 255, 255);
                for (const std::vector<Vector>& face : hidden) {
                    glBegin(GL_POLYGON);
                    for (const Vector& point : face) {
                        glVertex3f(point.x, point.y, point.z);
                    }
                    glEnd();
                }
            }
            glEndList();
        }
    }

    std::vector<Pose> poses(int count) {
        std::mt19937 random(SEED);
        const auto unit = [&] { return float(random()) / 4294967296.0f; };
        std::vector<Pose> result;
        for (const Vector& point : openSpacePoints(level.world, count, SEED, CLEARANCE)) {
            result.push_back({point, 360.0f * unit(), -70.0f + 140.0f * unit()});
        }
        return result;
    }

    // Whether points all round the camera's sphere, every 30 degrees, lie in open leaves.
    bool sphereIsOpen(const Vector& centre) {
        constexpr float DEGREES = 3.14159265f / 180.0f;
        for (int pitch = -90; pitch <= 90; pitch += 30) {
            for (int yaw = 0; yaw < 360; yaw += 30) {
                const float c = std::cos(float(pitch) * DEGREES);
                const Vector direction(c * std::cos(float(yaw) * DEGREES),
                                       std::sin(float(pitch) * DEGREES),
                                       c * std::sin(float(yaw) * DEGREES));
                const BspNode* leaf =
                    findLeafNode(level.world.tree,
                                 findLeaf(centre + direction * CAMERA_RADIUS, *level.world.root));
                if (leaf == nullptr || leaf->portalCount == 0) {
                    return false;
                }
            }
        }
        return true;
    }

    // The first count poses whose camera sphere is clear of the walls.
    std::vector<Pose> clearPoses(int count) {
        std::vector<Pose> result;
        for (const Pose& pose : poses(2 * count)) {
            if (int(result.size()) < count && sphereIsOpen(pose.position)) {
                result.push_back(pose);
            }
        }
        return result;
    }

    // A flat-coloured picture of every triangle with the depth test on.
    const std::vector<std::uint8_t>& flatPicture(const Camera& camera, bool sky) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        flatColourState();
        if (sky) {
            glClearColor(0.5f, 0.5f, 0.5f, 0.0f);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        glCallList(idList + (sky ? 1 : 0));
        glPopMatrix();
        glFinish();
        glPopAttrib();
        return gl.pixels();
    }

    // Leaf id → pixels it covers.
    std::map<int, int> seenLeaves(const Camera& camera) {
        return leafPixelCounts(flatPicture(camera, false));
    }

    // The same with the near plane at CLOSE_NEAR_DISTANCE. The id-buffer poses keep the camera
    // clear of the walls along the axes only, and it can sit nearer a wall's edge than the near
    // plane: the picture then sees through the wall's face, clipped away, to leaves that no
    // portal leads to, which the walk rightly leaves unmarked. An unmarked leaf that this picture
    // does not show is hidden by faces that are merely nearer than the near plane; in play the
    // camera's sphere, which reaches past the near plane's corners, keeps those out of view.
    std::map<int, int> seenLeavesClose(const Camera& camera) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        gluPerspective(FIELD_OF_VIEW, double(WIDTH) / HEIGHT, CLOSE_NEAR_DISTANCE, FAR_DISTANCE);
        glMatrixMode(GL_MODELVIEW);
        std::map<int, int> seen = seenLeaves(camera);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        return seen;
    }

    void walk(const Camera& camera) {
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        glPopMatrix();
        markVisibleLeaves(level.world.tree, findLeaf(camera.position, *level.world.root), camera,
                          frustum);
    }

    // The id of the leaf at a world point, found in map space with the compiler's own planes
    // (the engine's leaf ids are the compiled leaves' indices plus one).
    int compiledLeafAt(Vector point) const {
        const auto& m = level.transform.matrix;
        const Vector3d offset = level.transform.offset;
        const Vector3d d{point.x - offset.x, point.y - offset.y, point.z - offset.z};
        const double inverseSquare = 1.0 / (MAP_TO_WORLD_SCALE * MAP_TO_WORLD_SCALE);
        const Vector3d mapPoint{(m[0][0] * d.x + m[1][0] * d.y + m[2][0] * d.z) * inverseSquare,
                                (m[0][1] * d.x + m[1][1] * d.y + m[2][1] * d.z) * inverseSquare,
                                (m[0][2] * d.x + m[1][2] * d.y + m[2][2] * d.z) * inverseSquare};
        int child = compiled.root;
        while (child >= 0) {
            const CompiledNode& node = compiled.nodes[size_t(child)];
            child =
                node.children[planeDistance(compiled.planes[node.plane], mapPoint) >= 0 ? 0 : 1];
        }
        return -child;
    }

    bool sharePortal(int from, int to) const {
        bool shared = false;
        const BspNode& leaf = *findLeafNode(level.world.tree, from);
        leaf.portals.forEach([&](const Portal& portal) {
            shared = shared || (portal.neighbourLeaf && portal.neighbourLeaf->id == to);
            return portal.key < leaf.portalCount;
        });
        return shared;
    }

    // Where the line of sight to the leaf's first pixel in the id picture just drawn first
    // enters a solid compiled leaf or passes between two leaves that share no portal, if it
    // does.
    std::string lineOfSight(const Camera& camera, int leafId) {
        const std::vector<std::uint8_t>& pixels = gl.pixels();
        size_t pixel = 0;
        while (pixel < pixels.size() / 4 &&
               !(pixels[pixel * 4 + 2] == 255 &&
                 (pixels[pixel * 4] | pixels[pixel * 4 + 1] << 8) == leafId)) {
            ++pixel;
        }
        const GLint x = GLint(pixel % WIDTH);
        const GLint y = GLint(pixel / WIDTH);
        float depth = 0.0f;
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        GLdouble modelView[16];
        GLdouble projection[16];
        GLint viewport[4];
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glPopMatrix();
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble hit[3];
        gluUnProject(x + 0.5, y + 0.5, depth, modelView, projection, viewport, &hit[0], &hit[1],
                     &hit[2]);
        const Vector eye = camera.position;
        const Vector way = Vector{float(hit[0]), float(hit[1]), float(hit[2])} - eye;
        // Steps of a few thousandths of a unit on a line of a few hundred: enough to see the
        // walls a crack passes between. The line stops short of the face that was hit by more
        // than the depth buffer's error, so that the solid behind that face does not count.
        constexpr int STEPS = 100000;
        constexpr float SHORT_OF_HIT = 0.01f;
        const float end = 1.0f - SHORT_OF_HIT / magnitude(way);
        std::ostringstream text;
        text << "its line of sight through pixel (" << x << ", " << y << ")";
        int from = compiledLeafAt(eye);
        for (int step = 1; float(step) / STEPS < end; ++step) {
            const Vector point = eye + way * (float(step) / STEPS);
            const int to = compiledLeafAt(point);
            if (to == from) {
                continue;
            }
            if (compiled.leaves[size_t(to - 1)].solid) {
                text << " enters solid leaf " << to;
            } else if (!sharePortal(from, to)) {
                text << " passes from leaf " << from << " to leaf " << to << " with no portal";
            } else {
                from = to;
                continue;
            }
            text << " at (" << point.x << ", " << point.y << ", " << point.z << ")";
            return text.str();
        }
        text << " crosses only portals";
        return text.str();
    }

    std::set<int> walkedLeaves(const Camera& camera) {
        walk(camera);
        std::set<int> walked;
        level.world.tree.leafList.forEach([&](const NodeRef& ref) {
            if (ref.node->visible) {
                walked.insert(ref.key);
            }
            ref.node->visible = false;
        });
        return walked;
    }

    // The engine's picture: the walk, then the drawer over a magenta clear.
    // The drawer on plain OpenGL 1.1, with every texture the grey image and no lightmaps.
    void prepareDrawer() {
        std::vector<SurfaceKind> kinds;
        MapSurfaceImages images;
        for (const std::string& name : level.textures) {
            kinds.push_back(classifySurface(name).kind);
            MapTextureImages& entry = images.textures.emplace_back();
            entry.kind = kinds.back();
            entry.frames.push_back({texture, 2, 2});
        }
        mesh = buildLevelMesh(level.world, level.polygonTextures, {}, kinds);
        drawer.prepare(mesh, std::move(images), GlCapabilities{});
    }

    const std::vector<std::uint8_t>& painted(const Camera& camera) {
        walk(camera);
        if (PAINT_ALL_LEAVES) {
            level.world.tree.leafList.forEach([](const NodeRef& ref) { ref.node->visible = true; });
        }
        glClearColor(CLEAR[0] / 255.0f, CLEAR[1] / 255.0f, CLEAR[2] / 255.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        Camera view = camera;
        view.applyView();
        MapFrame frame;
        frame.eye = camera.position;
        frame.currentLeaf = findLeaf(camera.position, *level.world.root);
        NoContents contents;
        drawer.draw(frame, *level.world.root, contents);
        glPopMatrix();
        glFinish();
        return gl.pixels();
    }

    CompiledLevel compiled;
    MapWorld level;
    LevelMesh mesh;
    MapDrawer drawer;
    GLuint idList = 0;
    GLuint texture = 0;
};

TEST_P(SharedLevelViews, EveryLeafInThePictureIsMarked) {
    const std::vector<Pose> all = poses(ID_POSES);
    ASSERT_EQ(all.size(), size_t(ID_POSES));
    int failures = 0;
    for (const Pose& pose : all) {
        const Camera camera = cameraAt(pose.position, pose.yaw, pose.pitch);
        const std::map<int, int> seen = seenLeaves(camera);
        const std::set<int> walked = walkedLeaves(camera);
        std::vector<std::pair<int, int>> unmarked;
        for (const auto& [id, pixels] : seen) {
            if (!walked.count(id)) {
                unmarked.emplace_back(id, pixels);
            }
        }
        if (unmarked.empty()) {
            continue;
        }
        const std::map<int, int> close = seenLeavesClose(camera);
        // The picture the lines of sight are read from.
        seenLeaves(camera);
        for (const auto& [id, pixels] : unmarked) {
            if (close.count(id) && failures++ < 10) {
                ADD_FAILURE() << "leaf " << id << " on screen (" << pixels
                              << " pixels) but not marked; " << describe(pose) << "; "
                              << lineOfSight(camera, id);
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_P(SharedLevelViews, RecordedPosesMarkEveryLeafInThePicture) {
    for (const RecordedPose& pose : RECORDED_POSES) {
        if (std::string(pose.level) != GetParam()) {
            continue;
        }
        Camera camera;
        camera.reset();
        const Vector3d point = level.transform.apply(pose.mapPoint);
        camera.position = {float(point.x), float(point.y), float(point.z)};
        camera.orientation = pose.orientation;
        const std::map<int, int> seen = seenLeaves(camera);
        const Vector3d beyond = level.transform.apply(pose.beyond);
        const int leafBeyond =
            findLeaf({float(beyond.x), float(beyond.y), float(beyond.z)}, *level.world.root);
        EXPECT_TRUE(seen.count(leafBeyond)) << pose.what << ": the leaf beyond is not in view";
        const std::set<int> walked = walkedLeaves(camera);
        for (const auto& [id, pixels] : seen) {
            EXPECT_TRUE(walked.count(id))
                << "leaf " << id << " on screen (" << pixels << " pixels) but not marked; "
                << pose.what << "; " << lineOfSight(camera, id);
        }
    }
}

TEST_P(SharedLevelViews, NoHolesOutsideSky) {
    const std::vector<Pose> all = clearPoses(PICTURE_POSES);
    ASSERT_EQ(all.size(), size_t(PICTURE_POSES));
    int failures = 0;
    for (const Pose& pose : all) {
        const Camera camera = cameraAt(pose.position, pose.yaw, pose.pitch);
        const std::vector<std::uint8_t> sky = flatPicture(camera, true);
        const std::vector<std::uint8_t>& frame = painted(camera);
        int holes = 0;
        int first = -1;
        for (size_t i = 0; i < frame.size(); i += 4) {
            const bool clear =
                frame[i] == CLEAR[0] && frame[i + 1] == CLEAR[1] && frame[i + 2] == CLEAR[2];
            if (clear && sky[i] != 255) {
                first = first < 0 ? int(i / 4) : first;
                ++holes;
            }
        }
        if (holes > 0 && failures++ < 10) {
            ADD_FAILURE() << holes << " pixels of the clear colour, the first at (" << first % WIDTH
                          << ", " << first / WIDTH << "); " << describe(pose);
        }
    }
    EXPECT_EQ(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, SharedLevelViews,
                         ::testing::Values("qbspfeatures.map", "light_general.map",
                                           "retrojam1_ericw.map", "e3m4.map",
                                           "lq/lq1/maps/lq_e1m1.map", "lq/lq1/maps/lq_e2m2.map",
                                           "lq/lq1/maps/lqdm5.map"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             name = name.substr(name.find_last_of('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

} // namespace
