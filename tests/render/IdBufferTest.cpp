// The walk against the picture: for hundreds of camera poses inside the level, every leaf drawn
// in a flat colour of its own with the depth test on and nothing culled by the walk, the frame
// read back, and every leaf whose colour shows must be one the walk marked.
#include "render/Visibility.h"

#include "RenderScene.h"
#include "render/Frustum.h"
#include "support/GlTest.h"

#include <cmath>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;
// The camera is a sphere of radius 1 that stops 1.05 from a wall; poses keep that distance so
// that the near plane never cuts into a wall and shows what lies behind it.
constexpr float WALL_MARGIN = 1.1f;

struct Box {
    Vector min;
    Vector max;
    // The box runs up under the pitched roof over room A and the corridor.
    bool underRoof = false;
};

// The level's free space as overlapping boxes, each already WALL_MARGIN inside every wall.
const std::vector<Box>& freeSpace() {
    const float m = WALL_MARGIN;
    static const std::vector<Box> boxes = {
        // Room A.
        {{-80 + m, -10 + m, -60 + m}, {20 - m, 10 - m, 60 - m}},
        // Room A's middle, the corridor and the roof over both.
        {{-80 + m, -10 + m, -40 + m}, {170 - m, 40, 40 - m}, true},
        // From the corridor through the passage into room D.
        {{100 + m, -10 + m, -40 + m}, {120 - m, 10 - m, 160 - m}},
        // Room D.
        {{60 + m, -10 + m, 80 + m}, {160 - m, 10 - m, 160 - m}},
    };
    return boxes;
}

// The roof rises from y = 10 at z = ±40 to its ridge at y = 40 over z = 0; its slopes' normals
// make 0.8 with the vertical, so a point WALL_MARGIN below a slope lies 1.25 × that lower.
float roofLimit(float z) {
    return 40.0f - 0.75f * std::fabs(z) - 1.25f * WALL_MARGIN;
}

bool inFreeSpace(Vector p) {
    for (const Box& box : freeSpace()) {
        const float top = box.underRoof ? roofLimit(p.z) : box.max.y;
        if (p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= top &&
            p.z >= box.min.z && p.z <= box.max.z) {
            return true;
        }
    }
    return false;
}

struct Pose {
    Vector position;
    float yaw;
    float pitch;
};

class IdBuffer : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(gl.create(WIDTH, HEIGHT));
        setupGL();
        resizeView(WIDTH, HEIGHT);
        flatColourState();
    }

    // Leaves whose colour appears in the frame, with the depth test deciding what is in front.
    std::set<int> seenLeaves(const Camera& camera) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Camera view = camera;
        view.applyView();
        for (int id = 1; id <= level.world.tree.leafCount; ++id) {
            const BspNode& leaf = level.leaf(id);
            glColor3ub(GLubyte(id * 16), 0, 255);
            glBegin(GL_TRIANGLES);
            for (int i = 0; i < leaf.polygonCount(); ++i) {
                for (const Vertex& vertex : leaf.polygons[i].vertices) {
                    glVertex3f(vertex.position.x, vertex.position.y, vertex.position.z);
                }
            }
            glEnd();
        }
        glFinish();
        std::set<int> seen;
        const std::vector<std::uint8_t>& pixels = gl.pixels();
        for (size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i + 2] == 255) {
                seen.insert(pixels[i] / 16);
            }
        }
        return seen;
    }

    std::set<int> walkedLeaves(const Camera& camera) {
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        markVisibleLeaves(level.world.tree, findLeaf(camera.position, *level.world.root), camera,
                          frustum);
        return level.takeVisible();
    }

    LevelWorld level;
};

std::string describe(const Pose& pose, const std::set<int>& seen, const std::set<int>& walked) {
    std::ostringstream text;
    text << "camera (" << pose.position.x << ", " << pose.position.y << ", " << pose.position.z
         << ") yaw " << pose.yaw << " pitch " << pose.pitch << ": seen";
    for (int id : seen) {
        text << ' ' << id;
    }
    text << ", walked";
    for (int id : walked) {
        text << ' ' << id;
    }
    return text.str();
}

TEST_F(IdBuffer, EveryLeafInThePictureIsMarked) {
    std::mt19937 random(20261221);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto heading = [&](Vector position) {
        return Pose{position, 360.0f * unit(random), -70.0f + 140.0f * unit(random)};
    };

    std::vector<Pose> poses;
    // Anywhere in the level.
    while (poses.size() < 300) {
        const Box& box = freeSpace()[random() % freeSpace().size()];
        const Vector p(box.min.x + (box.max.x - box.min.x) * unit(random),
                       box.min.y + (box.max.y - box.min.y) * unit(random),
                       box.min.z + (box.max.z - box.min.z) * unit(random));
        if (inFreeSpace(p)) {
            poses.push_back(heading(p));
        }
    }
    // On and beside the plane of every portal the walk can go through.
    const float offsets[] = {-0.5f, -0.05f, -0.005f, 0.0f, 0.005f, 0.05f, 0.5f};
    int portalPoses = 0;
    for (int id = 1; id <= level.world.tree.leafCount; ++id) {
        const BspNode& leaf = level.leaf(id);
        for (int key = 1; key <= leaf.portalCount; ++key) {
            const Portal& portal = *leaf.portals.find(key);
            const Vector normal = normalized(portalNormal(portal));
            for (const float offset : offsets) {
                for (int tries = 0; tries < 4; ++tries) {
                    Vector p;
                    float total = 0.0f;
                    for (int i = 0; i < portal.vertexCount(); ++i) {
                        const float w = unit(random);
                        p = p + portal.vertices[i].position * w;
                        total += w;
                    }
                    p = p * (1.0f / total) + normal * offset;
                    if (inFreeSpace(p)) {
                        poses.push_back(heading(p));
                        ++portalPoses;
                    }
                }
            }
        }
    }
    ASSERT_GT(portalPoses, 100);

    int seenTotal = 0;
    int walkedTotal = 0;
    for (const Pose& pose : poses) {
        const Camera camera = cameraAt(pose.position, pose.yaw, pose.pitch);
        const std::set<int> seen = seenLeaves(camera);
        const std::set<int> walked = walkedLeaves(camera);
        seenTotal += int(seen.size());
        walkedTotal += int(walked.size());
        for (int id : seen) {
            EXPECT_TRUE(walked.count(id))
                << "leaf " << id << " missing; " << describe(pose, seen, walked);
        }
    }
    const double count = double(poses.size());
    std::cout << poses.size() << " poses: " << walkedTotal / count << " leaves marked, "
              << seenTotal / count << " seen on average\n";
    RecordProperty("poses", int(poses.size()));
    RecordProperty("marked_per_pose", std::to_string(walkedTotal / count));
    RecordProperty("seen_per_pose", std::to_string(seenTotal / count));
}

} // namespace
