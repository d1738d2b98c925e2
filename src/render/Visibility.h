// The portal visibility walk: which leaves of the BSP tree the camera can see this frame. It
// starts in the camera's leaf, keeps the part of each of its portals inside the view frustum,
// and follows every portal that survives into the leaf beyond, each time narrowing the view to
// the pyramid from the camera through the clipped portal it came through. Every leaf reached is
// marked visible; the level drawer draws the marked leaves and clears the marks.
#pragma once

#include "world/Bsp.h"
#include "world/Portal.h"

#include <vector>

struct Frustum;
struct Object;

// A portal whose polygon comes closer to the camera than this is gone through without
// narrowing the view: the pyramid from a camera on or next to a portal's plane through that
// portal degenerates, and narrowing by it would drop leaves the camera really sees. The camera
// is a sphere that walks through portals all the time, so this is the common case at a doorway.
inline constexpr float NEAR_PORTAL_DISTANCE = 1.0f;

// Chains of portals longer than this hand their last leaf to the flood, which follows it with
// its window's rectangle. A chain never enters a leaf it has already passed, so it is at most as
// long as the level has leaves (7 in the built-in level); the limit only bounds the stack (a few
// kilobytes a step) for a level with more leaves in one line of sight than this.
inline constexpr int MAX_WALK_DEPTH = 64;

// Sets visible on every leaf the camera can see through the portals, starting with currentLeaf
// (the id findLeaf gave for the camera's position). frustum must have been updated for the same
// camera this frame. Flags already set stay set. When marked is given it is cleared and then
// receives the id of every leaf the walk marks, ascending and each once.
void markVisibleLeaves(const BspTree& tree, int currentLeaf, const Object& camera,
                       const Frustum& frustum, std::vector<int>* marked = nullptr);
