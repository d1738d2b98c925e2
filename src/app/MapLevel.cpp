/*
 * Turns the compiled level file into the program's world and reports failure through a single
 * error box. The texture folders are opened first, then the level is compiled, built into the
 * tree, given its surfaces and lightmaps, and collected for collision. Only a level that passes
 * all of this sets the start pose and the spline flag.
 */
#include "app/MapLevel.h"

#include "app/LevelCollision.h"
#include "app/LevelSurfaces.h"
#include "app/MapLighting.h"
#include "app/Program.h"
#include "app/StartDialog.h"
#include "level/MapWorld.h"
#include "platform/Platform.h"

#include "world/Level.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The camera looks along its own −z; a yaw of θ degrees looks along (cos θ, 0, −sin θ), which
// is −z turned by 90° − θ about y.
Quaternion facingYaw(float yawDegrees) {
    // A rotation quaternion holds the sine and cosine of half its angle: yaw 90 gives half 0 and
    // the identity, yaw 0 gives a half of 45 degrees.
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

} // namespace

// program.mapPath must hold a value, as it is dereferenced unchecked.
bool loadMapLevel(Program& program) {
    const std::string& path = *program.mapPath;
    LevelSurfaces surfaces(program.textures.get(), program.platform.messageBoxes());
    std::string problem;
    if (!openTextureFolders(path, program.texturesPath, surfaces.folders, problem)) {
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
    // The tree has to exist before surfaces and lightmaps can be attached to it.
    buildMapWorld(level, map, program.world);
    surfaces.apply(program.world, map);
    lightMapLevel(program, level, map);
    collectCollisionPolygons(program);
    // By now the world is already built, so this failure leaves it filled.
    if (program.collisionTree.polygons.empty()) {
        messages.push_back({true, path + ": the level has no face to draw"});
        showMessages(program, messages);
        return false;
    }
    program.startPosition = map.spawnEye;
    program.startOrientation = facingYaw(map.spawnYaw);
    // Only the last path component is compared, so the folder makes no difference.
    program.levelHasSplines =
        std::filesystem::path(program.splinePath).filename() != DEFAULT_SPLINE_FILE;
    return true;
}
