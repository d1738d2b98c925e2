// Long runs of sandrel-headless through level files: a flight of thousands of frames with keys
// held in every direction and the mouse turning, into walls, floors and ceilings, and shots in
// every direction from the spawn. The same level compiled here says which leaves are solid,
// which triangle each shot's line meets first, and how close the camera came to the faces.
// Run on a small map of the compiler's tests and on every shared level beside the checkout
// (each skipped when absent).
#include "HeadlessRun.h"

#include "collision/Collision.h"
#include "collision/CollisionTree.h"
#include "collision/TriangleDistance.h"
#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string levelPath(const std::string& name) {
    if (name == "two_rooms") {
        return std::string(SANDREL_TEST_MAPS) + "/two_rooms.map";
    }
    return std::string(SANDREL_SHARED_LEVELS) + "/" + name + ".map";
}

// The level as the program builds it, with each triangle's leaf, and a tree over the triangles
// the camera collides with.
struct Level {
    CompiledLevel compiled;
    MapWorld map;
    std::vector<Polygon> triangles;
    std::vector<int> leafOf;
    CollisionTree tree;

    bool load(const std::string& path) {
        std::vector<MapMessage> messages;
        if (!compileMapFile(path, compiled, messages)) {
            return false;
        }
        buildMapWorld(compiled, map);
        map.world.tree.leafList.forEach([&](const NodeRef& ref) {
            for (const Polygon& polygon : ref.node->polygons) {
                triangles.push_back(polygon);
                leafOf.push_back(ref.key);
            }
        });
        buildCollisionTree(tree, map.collision);
        return true;
    }

    bool solidLeaf(int id) const {
        return id < 1 || id > static_cast<int>(compiled.leaves.size()) ||
               compiled.leaves[static_cast<size_t>(id - 1)].solid;
    }
};

class LevelFiles : public HeadlessFrames, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        path = levelPath(GetParam());
        if (!std::filesystem::exists(path)) {
            GTEST_SKIP() << path << " is not there";
        }
        HeadlessFrames::SetUp();
        ASSERT_TRUE(level.load(path));
    }

    std::string path;
    Level level;
};

Vector toVector(const Vec3& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// ---- The flight ----

constexpr int FLIGHT_FRAMES = 2400;
constexpr int SEGMENT_FRAMES = 50;
constexpr int DUMP_INTERVAL = 2;
// Closer than this to a face counts as touching it: the sphere stops 0.05 short of what it hits.
constexpr float TOUCHING = SPHERE_RADIUS + 0.1f;

// At step size 90, segments of held keys: forwards or backwards, often a strafe and a climb or
// a drop, and at each segment's start a turn of the mouse; every fifth segment dives straight
// at the floor and every seventh climbs to the ceiling.
ScriptText flight(const std::string& map) {
    ScriptText script;
    script.setting("map " + map);
    script.hold("9", 1, FLIGHT_FRAMES);
    std::mt19937 random(4);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> yaw(-40, 40);
    std::uniform_int_distribution<int> pitch(-10, 10);
    const char* strafes[] = {"LEFT", "RIGHT"};
    const char* climbs[] = {"PRIOR", "NEXT"};
    for (int segment = 0; (segment + 1) * SEGMENT_FRAMES < FLIGHT_FRAMES; ++segment) {
        const int first = 2 + segment * SEGMENT_FRAMES;
        const int last = first + SEGMENT_FRAMES - 1;
        if (segment % 5 == 4) {
            script.hold("NEXT", first, last);
            continue;
        }
        if (segment % 7 == 6) {
            script.hold("PRIOR", first, last);
            continue;
        }
        script.hold(coin(random) != 0 || segment % 3 == 0 ? "UP" : "DOWN", first, last);
        if (coin(random) != 0) {
            script.hold(strafes[coin(random)], first, last);
        }
        if (coin(random) != 0) {
            script.hold(climbs[coin(random)], first, last);
        }
        script.turn(first, 10, yaw(random), pitch(random));
    }
    for (int frame = 1; frame <= FLIGHT_FRAMES; frame += DUMP_INTERVAL) {
        script.dump(frame);
    }
    return script;
}

// The nearest face the camera collides with to the point, from the triangles near it.
struct NearestFace {
    float distance = 1e30f;
    Vector normal;
};

NearestFace nearestFace(const Level& level, Vector point, NearPolygons& near) {
    NearestFace nearest;
    for (const Polygon& polygon : polygonsNear(level.tree, point, point, near)) {
        const float distance = distanceToTriangle(point, polygon);
        if (distance < nearest.distance) {
            nearest.distance = distance;
            nearest.normal = normalized(polygon.faceNormal());
        }
    }
    return nearest;
}

TEST_P(LevelFiles, ALongFlightStartsAtTheSpawnAndStaysInEmptyLeavesOutsideEveryFace) {
    const HeadlessResult result = runHeadless(flight(path));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());
    ASSERT_EQ(result.dumps.size(), static_cast<size_t>(FLIGHT_FRAMES / DUMP_INTERVAL));

    const Vec3 start = vec3(result.dumps.front()["position"]);
    EXPECT_NEAR(start.x, level.map.spawnEye.x, 1e-3);
    EXPECT_NEAR(start.y, level.map.spawnEye.y, 1e-3);
    EXPECT_NEAR(start.z, level.map.spawnEye.z, 1e-3);

    NearPolygons near;
    int floorTouches = 0;
    int wallTouches = 0;
    int ceilingTouches = 0;
    double farthest = 0.0;
    float closest = 1e30f;
    for (const Json& dump : result.dumps) {
        SCOPED_TRACE(dump["frame"].integer());
        const int leaf = dump["leaf"].integer();
        const Vec3 position = vec3(dump["position"]);
        ASSERT_FALSE(level.solidLeaf(leaf))
            << "leaf " << leaf << " at " << position.x << " " << position.y << " " << position.z;
        ASSERT_EQ(leaf, findLeaf(toVector(position), *level.map.world.root));
        farthest = std::max(farthest, length(position - start));

        const NearestFace face = nearestFace(level, toVector(position), near);
        closest = std::min(closest, face.distance);
        if (face.distance < TOUCHING) {
            floorTouches += face.normal.y > 0.7f ? 1 : 0;
            ceilingTouches += face.normal.y < -0.7f ? 1 : 0;
            wallTouches += std::fabs(face.normal.y) < 0.3f ? 1 : 0;
        }
    }
    // The sphere never got inside its radius of any face it collides with (dumps round to a few
    // decimals).
    EXPECT_GE(closest, SPHERE_RADIUS - 1e-3f);
    // It went far, and spent many frames against floors, walls and ceilings.
    EXPECT_GT(farthest, 20.0);
    EXPECT_GT(floorTouches, 20);
    EXPECT_GT(wallTouches, 20);
    EXPECT_GT(ceilingTouches, 5);
}

// ---- Shots ----

constexpr int SHOTS = 8;
constexpr int SHOT_INTERVAL = 40;
constexpr int FIRST_SHOT = 10;
// 9 degrees a frame: 45 pixels off the centre at 10 degrees a second per pixel, 20 ms frames.
constexpr int TURN_PIXELS = 45;
constexpr int TURN_FRAMES = 5;
// The bullet flies 24 units a frame and is dropped 500 units from the camera.
constexpr int FLIGHT_WAIT = 30;
constexpr double IN_RANGE = 450.0;

int shotFrame(int shot) {
    return FIRST_SHOT + shot * SHOT_INTERVAL;
}

// From the spawn, a shot, then an eighth of a turn to the right before the next.
ScriptText shotsAround(const std::string& map) {
    ScriptText script;
    script.setting("map " + map);
    for (int shot = 0; shot < SHOTS; ++shot) {
        const int frame = shotFrame(shot);
        script.hold("F", frame, frame + 1);
        script.dumpEvery(frame, frame + FLIGHT_WAIT);
        script.turn(frame + FLIGHT_WAIT + 1, TURN_FRAMES, TURN_PIXELS, 0);
    }
    return script;
}

struct RayHit {
    double distance = 0.0;
    size_t triangle = 0;
};

// The first triangle the line from origin along the unit direction crosses from its front.
std::optional<RayHit> firstWall(const Level& level, const Vec3& origin, const Vec3& direction) {
    std::optional<RayHit> first;
    for (size_t i = 0; i < level.triangles.size(); ++i) {
        const Polygon& polygon = level.triangles[i];
        const Vector n = polygon.faceNormal();
        const Vec3 normal = unit({n.x, n.y, n.z});
        const Vector p0 = polygon.vertices[0].position;
        const double facing = dot(direction, normal);
        if (facing >= 0.0) {
            continue;
        }
        const double t = dot(Vec3{p0.x, p0.y, p0.z} - origin, normal) / facing;
        if (t <= 0.0 || (first && t >= first->distance)) {
            continue;
        }
        const Vec3 hit = origin + t * direction;
        if (distanceToTriangle(toVector(hit), polygon) > 1e-3f) {
            continue;
        }
        first = RayHit{t, i};
    }
    return first;
}

// The first dump after the shot's frame in which no bullet flies: the frame of the impact.
const Json& impactDump(const HeadlessResult& result, int shot) {
    for (int frame = shotFrame(shot) + 1; frame <= shotFrame(shot) + FLIGHT_WAIT; ++frame) {
        const Json& dump = result.dump(frame);
        if (dump["activeBullets"].integer() == 0) {
            return dump;
        }
    }
    return result.dump(-1);
}

// A decal of the leaf whose four corners lie in the triangle's plane around the point.
bool decalOnWall(const Json& dump, int leaf, const Polygon& wall, const Vec3& point) {
    const Vector n = normalized(wall.faceNormal());
    const Vector p0 = wall.vertices[0].position;
    for (const Json& decal : dump["decalRecords"].elements()) {
        if (decal["leaf"].integer() != leaf || length(vec3(decal["position"]) - point) > 0.01) {
            continue;
        }
        bool inPlane = decal["corners"].size() == 4;
        for (const Json& corner : decal["corners"].elements()) {
            const Vec3 c = vec3(corner);
            inPlane = inPlane && std::fabs(dot(c - Vec3{p0.x, p0.y, p0.z}, {n.x, n.y, n.z})) < 1e-3;
        }
        if (inPlane) {
            return true;
        }
    }
    return false;
}

TEST_P(LevelFiles, AShotAtAWallLaysItsDecalOnThatWallAndThrowsSparks) {
    const HeadlessResult result = runHeadless(shotsAround(path));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.messageBoxes.empty());

    int hits = 0;
    for (int shot = 0; shot < SHOTS; ++shot) {
        SCOPED_TRACE(shot);
        const Json& pose = result.dump(shotFrame(shot));
        const Json& fired = result.dump(shotFrame(shot) + 1);
        ASSERT_TRUE(pose.ok() && fired.ok());
        const Vec3 eye = vec3(pose["position"]);
        const Vec3 direction = viewDirection(pose["orientation"]);
        const std::optional<RayHit> wall = firstWall(level, eye, direction);
        if (!wall || wall->distance > IN_RANGE) {
            continue;
        }
        ++hits;
        const int wallLeaf = level.leafOf[wall->triangle];
        // The search aimed the bullet at that wall's leaf, unless it got there at once.
        if (fired["activeBullets"].integer() == 1) {
            EXPECT_EQ(fired["bullets"][0]["searching"].integer(), 0);
            EXPECT_EQ(fired["bullets"][0]["targetLeaf"].integer(), wallLeaf);
        }
        const Json& impact = impactDump(result, shot);
        ASSERT_TRUE(impact.ok()) << "the bullet still flies " << FLIGHT_WAIT << " frames on";
        EXPECT_TRUE(impact["impactFlash"].boolean());
        EXPECT_TRUE(decalOnWall(impact, wallLeaf, level.triangles[wall->triangle],
                                eye + wall->distance * direction))
            << "no decal in leaf " << wallLeaf << " on the wall " << wall->distance << " ahead";
        // The newest system: the impact's sparks, flying.
        EXPECT_EQ(last(impact["particleKinds"]).string(), "spark");
        EXPECT_GT(last(impact["liveParticles"]).integer(), 0);
    }
    // The level's walls are in reach from its spawn in most directions.
    EXPECT_GE(hits, SHOTS / 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFiles,
                         ::testing::Values("two_rooms", "qbspfeatures", "light_general",
                                           "retrojam1_ericw", "e3m4"));

} // namespace
