/*
 * Chooses what the camera and walk mode's body collide with. A level file's triangles go into
 * program.collisionTree at load and are then queried for each camera step, while the built-in
 * level, the case with no mapPath, has its whole polygon array passed on.
 */
#include "app/LevelCollision.h"

#include "app/Program.h"
#include "collision/Collision.h"
#include "level/LevelFile.h"
#include "level/MapWorld.h"

#include <vector>

namespace {

WalkLevel walkLevelOf(const Program& program) {
    // Static, so the empty list outlives the call for a WalkLevel that refers to it.
    static const std::vector<MapLiquid> noLiquids;
    return {program.collisionTree, program.levelFile ? program.levelFile->map.liquids : noLiquids};
}

} // namespace

void collectCollisionPolygons(Program& program, const MapWorld& map) {
    buildCollisionTree(program.collisionTree, map.collision);
}

void collideWithLevel(Program& program, Vector previousPosition, Vector& position) {
    if (!program.mapPath) {
        collideCameraStep(program.levelPolygons.get(), LEVEL_POLYGON_COUNT, previousPosition,
                          position);
        return;
    }
    const std::vector<Polygon>& near =
        polygonsNear(program.collisionTree, previousPosition, position, program.nearPolygons);
    collideCameraStep(near.data(), static_cast<int>(near.size()), previousPosition, position, true);
}

void startWalkingInLevel(Program& program) {
    startWalking(program.walkBody, walkLevelOf(program), currentCameraOf(program));
}

void walkInLevel(Program& program) {
    walkCamera(program.walkBody, walkLevelOf(program), currentCameraOf(program));
}
