#include "app/LevelCollision.h"

#include "app/Program.h"
#include "collision/Collision.h"
#include "world/Level.h"

#include <cmath>

namespace {

// Beyond the sphere and the step: the gap each stop leaves, with room to spare.
constexpr float REACH_MARGIN = 1.0f;

} // namespace

void collectCollisionPolygons(Program& program) {
    program.mapPolygons.clear();
    program.mapPolygonMins.clear();
    program.mapPolygonMaxs.clear();
    program.world.tree.leafList.forEach([&](const NodeRef& ref) {
        for (const Polygon& polygon : ref.node->polygons) {
            program.mapPolygons.push_back(polygon);
            Vector mins;
            Vector maxs;
            computeSceneBox(&polygon, 1, mins, maxs);
            program.mapPolygonMins.push_back(mins);
            program.mapPolygonMaxs.push_back(maxs);
        }
    });
}

const std::vector<Polygon>& polygonsNear(Program& program, const Vector& from, const Vector& to) {
    const Vector step = to - from;
    const float reach = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z) +
                        SPHERE_RADIUS + REACH_MARGIN;
    program.nearPolygons.clear();
    for (size_t i = 0; i < program.mapPolygons.size(); ++i) {
        const Vector& mins = program.mapPolygonMins[i];
        const Vector& maxs = program.mapPolygonMaxs[i];
        if (from.x + reach >= mins.x && from.x - reach <= maxs.x && from.y + reach >= mins.y &&
            from.y - reach <= maxs.y && from.z + reach >= mins.z && from.z - reach <= maxs.z) {
            program.nearPolygons.push_back(program.mapPolygons[i]);
        }
    }
    return program.nearPolygons;
}
