// Walk mode: the camera of a level file carried by a player's body. The body is a box that
// stands on floors, falls under gravity, climbs steps, slides along walls and swims in liquids;
// the eye rides at a fixed height above its bottom. It collides with the level's collision
// triangles through box traces (collision/BoxTrace.h). The figures are a player's, in map units.
#pragma once

#include "collision/BoxTrace.h"
#include "collision/CollisionTree.h"
#include "level/MapWorld.h"
#include "math/Vector.h"

#include <vector>

struct Camera;

inline constexpr double WALK_BODY_WIDTH = 32.0;
inline constexpr double WALK_BODY_HEIGHT = 56.0;
// The eye above the body's bottom: MapWorld's start eye, so that a body set down at the start
// stands on the floor.
inline constexpr double WALK_EYE_HEIGHT = EYE_HEIGHT;
inline constexpr double WALK_GRAVITY = 800.0;
// The highest ledge the body steps onto without a jump.
inline constexpr double WALK_STEP_HEIGHT = 18.0;
inline constexpr double WALK_SPEED = 320.0;
// Swimming is slower than walking, as a player's is.
inline constexpr double SWIM_SPEED = 224.0;
inline constexpr double JUMP_SPEED = 270.0;

// What the body walks in: the triangles it collides with and the liquids it swims in.
struct WalkLevel {
    const CollisionTree& tree;
    const std::vector<MapLiquid>& liquids;
};

struct WalkBody {
    // World units per second.
    Vector velocity;
    bool onGround = false;
    bool swimming = false;
    BoxTraceScratch scratch;
};

// Half the body's box in world units.
Vector walkHalfExtents();
// The centre of the body's box for an eye, and the eye for a centre.
Vector bodyCentre(Vector eye);
Vector bodyEye(Vector centre);

// The body at rest under the camera's eye: no speed, and moved straight up or down out of
// whatever floor or ceiling the eye's body would overlap (a start, a pose, Space), when a place
// within a body's height is free.
void startWalking(WalkBody& body, const WalkLevel& level, Camera& camera);

// One frame of walking: the camera's movement requests, by their signs, are the wish to walk
// (its moveZ and moveX: forward and back along its facing, right and left) and to jump or
// swim up and down (its moveY); they are used up. The camera's eye moves with the body over
// the camera's frameTime.
void walkCamera(WalkBody& body, const WalkLevel& level, Camera& camera);
