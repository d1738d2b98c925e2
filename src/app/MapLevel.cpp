#include "app/MapLevel.h"

#include "app/LevelCollision.h"
#include "app/LevelSurfaces.h"
#include "app/MapLighting.h"
#include "app/Program.h"
#include "app/StartDialog.h"
#include "level/MapWorld.h"
#include "platform/Platform.h"

#include "world/Level.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void showMessages(Program& program, const std::vector<MapMessage>& messages) {
    std::string text;
    for (const MapMessage& message : messages) {
        text += text.empty() ? "" : "\n";
        text += message.text;
    }
    showError(program, text.c_str());
}

} // namespace

bool loadMapLevel(Program& program) {
    const std::string& path = *program.mapPath;
    LevelSurfaces surfaces(program.textures.get(), program.platform.messageBoxes());
    std::string problem;
    if (!openTextureFolders(path, program.textureFolders, surfaces.folders, problem)) {
        showError(program, problem.c_str());
        return false;
    }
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
    surfaces.apply(program.world, map);
    lightMapLevel(program, level, map);
    collectCollisionPolygons(program, map);
    if (std::all_of(map.polygonTextures.begin(), map.polygonTextures.end(),
                    [](const std::vector<int>& leaf) { return leaf.empty(); })) {
        messages.push_back({true, path + ": the level has no face to draw"});
        showMessages(program, messages);
        return false;
    }
    program.startPosition = map.spawnEye;
    program.startOrientation = mapFacing(map.spawnYaw, 0.0f);
    program.levelTransform = map.transform;
    program.levelHasSplines =
        std::filesystem::path(program.splinePath).filename() != DEFAULT_SPLINE_FILE;
    return true;
}

// The camera looks along its own −z; a yaw of θ degrees looks along (cos θ, 0, −sin θ), which
// is −z turned by 90° − θ about y. The pitch then tilts the view about the camera's own x axis.
Quaternion mapFacing(float yawDegrees, float pitchDegrees) {
    const float yawHalf = 0.5f * degToRad * (90.0f - yawDegrees);
    Quaternion facing(0.0f, std::sin(yawHalf), 0.0f, std::cos(yawHalf));
    const float pitchHalf = 0.5f * degToRad * pitchDegrees;
    facing.preMultiply({-std::sin(pitchHalf), 0.0f, 0.0f, std::cos(pitchHalf)});
    return facing;
}

void placeCameraInMap(const Program& program, Camera& camera, const Vector3d& eye, float yawDegrees,
                      float pitchDegrees) {
    const Vector3d world = program.levelTransform.apply(eye);
    camera.position = Vector(static_cast<float>(world.x), static_cast<float>(world.y),
                             static_cast<float>(world.z));
    camera.orientation = mapFacing(yawDegrees, pitchDegrees);
    camera.pitchRate = 0.0f;
    camera.yawRate = 0.0f;
    camera.rollRate = 0.0f;
    camera.moveX = 0.0f;
    camera.moveY = 0.0f;
    camera.moveZ = 0.0f;
}
