// What the drawing tests share: the program's fixed GL state and projection, cameras placed by
// position and heading, and the built-in level built the way start-up builds it.
#pragma once

#include "objects/Object.h"
#include "world/BuiltInLevel.h"
#include "world/World.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <set>

// The fixed state start-up sets before anything is drawn.
inline void setupProgramGl() {
    glCullFace(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
}

// The program's viewport and projection for a window of width × height.
inline void setProjection(int width, int height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(width) / double(height), 0.8, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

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
