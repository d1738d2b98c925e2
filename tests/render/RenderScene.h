// What the drawing tests share: cameras placed by position and heading, and the built-in level
// built the way start-up builds it. The fixed GL state and projection are the program's own
// setupGL and resizeView.
#pragma once

#include "app/GlSetup.h"
#include "objects/Object.h"
#include "world/BuiltInLevel.h"
#include "world/World.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <set>

// A camera at position turned by yaw about the vertical (0: looking along −z, 90: along +x) and
// then by pitch (positive: up).
inline Camera cameraAt(Vector position, float yawDegrees, float pitchDegrees = 0.0f) {
    Camera camera;
    camera.reset();
    camera.position = position;
    Quaternion yaw;
    yaw.fromEuler(0.0f, yawDegrees * degToRad, 0.0f);
    Quaternion pitch;
    pitch.fromEuler(-pitchDegrees * degToRad, 0.0f, 0.0f);
    camera.orientation = yaw;
    camera.orientation.preMultiply(pitch);
    return camera;
}

// The direction the camera looks in.
inline Vector viewDirection(const Object& camera) {
    return camera.zAxis() * -1.0f;
}

// The level as start-up builds it: polygons, tree, leaf index and portals.
struct LevelWorld {
    BuiltInLevel level;
    World world;

    explicit LevelWorld(const unsigned int* textureNames = nullptr) {
        if (textureNames) {
            buildLevel(level.polygons, textureNames, level.vertices);
        }
        buildWorld(world, level.polygons, LEVEL_POLYGON_COUNT);
    }

    BspNode& leaf(int id) { return *findLeafNode(world.tree, id); }

    // Ids of the leaves whose visible flag is set; the flags are cleared.
    std::set<int> takeVisible() {
        std::set<int> visible;
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            BspNode& node = leaf(id);
            if (node.visible) {
                visible.insert(id);
            }
            node.visible = 0;
        }
        return visible;
    }
};
