#include "app/MapLevel.h"

#include "app/LevelCollision.h"
#include "app/Program.h"
#include "app/StartDialog.h"
#include "level/MapWorld.h"

#include "world/Level.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// floor.tga for faces turned up, roof.tga for those turned down, wall.tga for the rest: the
// largest component of the normal decides.
unsigned int imageFacing(const Program& program, const Vector& normal) {
    const float up = std::fabs(normal.y);
    if (up < std::fabs(normal.x) || up < std::fabs(normal.z)) {
        return program.textures[WALL_IMAGE].glName;
    }
    return program.textures[normal.y > 0.0f ? FLOOR_IMAGE : ROOF_IMAGE].glName;
}

// The camera looks along its own −z; a yaw of θ degrees looks along (cos θ, 0, −sin θ), which
// is −z turned by 90° − θ about y.
Quaternion facingYaw(float yawDegrees) {
    const float half = 0.5f * degToRad * (90.0f - yawDegrees);
    return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

void showMessages(Program& program, const std::vector<MapMessage>& messages) {
    std::string text;
    for (const MapMessage& message : messages) {
        text += text.empty() ? "" : "\n";
        text += message.text;
    }
    showError(program, text.c_str());
}

// Each leaf's triangles get their image.
void textureLeaves(Program& program) {
    program.world.tree.leafList.forEach([&](const NodeRef& ref) {
        for (Polygon& polygon : ref.node->polygons) {
            polygon.texture = imageFacing(program, polygon.faceNormal());
        }
    });
}

} // namespace

bool loadMapLevel(Program& program) {
    const std::string& path = *program.mapPath;
    CompiledLevel level;
    std::vector<MapMessage> messages;
    if (!compileMapFile(path, level, messages) || level.leaves.empty()) {
        if (messages.empty()) {
            messages.push_back({true, path + ": the level could not be compiled"});
        }
        showMessages(program, messages);
        return false;
    }
    MapWorld map;
    buildMapWorld(level, map, program.world);
    textureLeaves(program);
    collectCollisionPolygons(program);
    if (program.collisionTree.polygons.empty()) {
        messages.push_back({true, path + ": the level has no face to draw"});
        showMessages(program, messages);
        return false;
    }
    program.startPosition = map.spawnEye;
    program.startOrientation = facingYaw(map.spawnYaw);
    program.levelHasSplines =
        std::filesystem::path(program.splinePath).filename() != DEFAULT_SPLINE_FILE;
    return true;
}
