/*
 * Looks up the BSP leaf under a point to decide whether it is open, and keeps random points of the
 * scene box that pass this test with their surroundings.
 */
#include "level/OpenSpace.h"

#include <random>

namespace {

constexpr int TRIES_PER_POINT = 100;

// A null leaf record counts as closed, like a leaf without portals.
bool openAt(const World& world, Vector point) {
    const BspNode* leaf = findLeafNode(world.tree, findLeaf(point, *world.root));
    return leaf != nullptr && leaf->portalCount > 0;
}

} // namespace

bool inOpenSpace(const World& world, Vector point, float clearance) {
    const Vector offsets[] = {{clearance, 0, 0},  {-clearance, 0, 0}, {0, clearance, 0},
                              {0, -clearance, 0}, {0, 0, clearance},  {0, 0, -clearance}};
    if (!openAt(world, point)) {
        return false;
    }
    for (const Vector& offset : offsets) {
        if (!openAt(world, point + offset)) {
            return false;
        }
    }
    return true;
}

std::vector<Vector> openSpacePoints(const World& world, int count, std::uint32_t seed,
                                    float clearance) {
    // The generator's raw output scaled here, not a distribution: those differ between
    // standard libraries, and the points must not.
    std::mt19937 random(seed);
    // The largest outputs round up to 2^32 as floats, so the range is 0 to 1 with 1 included.
    const auto unit = [&] { return float(random()) / 4294967296.0f; };
    const Vector low = world.sceneMin;
    const Vector size = world.sceneMax - world.sceneMin;
    std::vector<Vector> points;
    // The tries are shared by all points: a count of 5 allows 500 draws in total.
    for (int tries = 0; int(points.size()) < count && tries < count * TRIES_PER_POINT; ++tries) {
        const Vector point(low.x + size.x * unit(), low.y + size.y * unit(),
                           low.z + size.z * unit());
        if (inOpenSpace(world, point, clearance)) {
            points.push_back(point);
        }
    }
    return points;
}
