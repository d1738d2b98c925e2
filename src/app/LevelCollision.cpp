/*
 * Collides the camera in one of two ways, chosen by whether a map path is set: against the
 * built-in polygon array directly, or against the polygons the collision tree finds near the step.
 * For the second way collectCollisionPolygons must have run first.
 */
#include "app/LevelCollision.h"

#include "app/Program.h"
#include "collision/Collision.h"
#include "world/Level.h"

#include <vector>

void collectCollisionPolygons(Program& program) {
    // A copy, so the leaves keep their polygons when this vector is moved into the tree.
    std::vector<Polygon> polygons;
    program.world.tree.leafList.forEach([&](const NodeRef& ref) {
        polygons.insert(polygons.end(), ref.node->polygons.begin(), ref.node->polygons.end());
    });
    buildCollisionTree(program.collisionTree, std::move(polygons));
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
