// Points in a level's open space, for the benchmarks' camera poses and the tests that look at a
// level from inside: drawn from a seeded generator, so the same level and seed give the same
// points on every run and machine.
#pragma once

#include "math/Vector.h"
#include "world/World.h"

#include <cstdint>
#include <vector>

// A point with room around it: it and the six points clearance away along the axes all lie in
// open leaves (leaves with portals: the solid ones have none).
bool inOpenSpace(const World& world, Vector point, float clearance);

// Up to count points of the world's scene box in open space, uniform over its volume; gives up
// after a hundred tries per point, so a level with little room yields fewer.
std::vector<Vector> openSpacePoints(const World& world, int count, std::uint32_t seed,
                                    float clearance);
