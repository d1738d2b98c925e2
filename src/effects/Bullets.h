// Bullets, impacts, decals and the two flashes. A fired bullet first searches the leaves the
// portal walk marked visible for the polygon its line will hit, then flies at it along the view
// direction it was fired with. When it crosses that polygon's plane it stops, throws sparks,
// and, while the leaf has room, lays a decal on the wall and shows the impact flash for one
// frame. A muzzle flash is shown in front of the camera for one frame after every shot.
#pragma once

#include "effects/Particles.h"
#include "math/Matrix.h"
#include "objects/Object.h"
#include "world/Decal.h"
#include "world/Polygon.h"

#include <memory>
#include <vector>

struct Texture;

inline constexpr int BULLET_COUNT = 50;
inline constexpr int BULLET_TRIANGLE_COUNT = 12;

// Units per second.
inline constexpr float BULLET_SPEED = 1200.0f;
inline constexpr float SLOW_BULLET_SPEED = 10.0f;
// A bullet farther than this from the current camera is dropped.
inline constexpr float BULLET_RANGE = 500.0f;
// How far ahead of the bullet its line is followed when searching for a target.
inline constexpr float TARGET_SEARCH_LENGTH = 500.0f;
// The best distance the target search starts from: every candidate is nearer.
inline constexpr float TARGET_SEARCH_START = 1000000.0f;

// Draws of its leaf a decal lasts.
inline constexpr int DECAL_LIFETIME = 2000;
inline constexpr int MAX_DECALS_PER_LEAF = 100;
// Half the side of the square: burn marks are 2 × 2, bullet holes 1 × 1.
inline constexpr float BURN_DECAL_SIZE = 1.0f;
inline constexpr float BULLET_HOLE_SIZE = 0.5f;
// Half the side of the muzzle flash's quad.
inline constexpr float FLASH_SIZE = 3.0f;

// An Object of which only orientation, position and frameTime are used, and the flight state.
struct Bullet : Object {
    // While the bullet flies.
    bool active = false;
    // Id of the leaf that contains position; the drawer draws the bullet with that leaf.
    int leaf = 0;
    // From firing until the target polygon has been found.
    bool searching = false;
    int targetLeaf = 0;
    // That leaf, kept by the search so the flight need not look it up among thousands.
    BspNode* target = nullptr;
    // Index of the target in its leaf's polygons.
    int targetPolygon = 0;
    Vector startPosition;
    // The shooter's z axis; the bullet travels along −direction.
    Vector direction;
    // Where the bullet's line meets the target polygon.
    Vector hitPoint;
    Vector previousPosition;
    int triangleCount = 0;
    // The box mesh in the bullet's own coordinates.
    std::unique_ptr<Polygon[]> triangles;
    // Rebuilt from orientation each time the bullet is drawn.
    Matrix rotationMatrix;
};

struct BulletState {
    Bullet bullets[BULLET_COUNT];
    Decal muzzleFlash;
    Decal impactFlash;
    int maxDecalsPerLeaf = MAX_DECALS_PER_LEAF;
};

// What the frame the bullets fly in needs besides the bullets.
struct BulletFrame {
    const LevelTree& level;
    // The camera looked through; its view is the OpenGL view of this frame.
    const Camera& camera;
    bool slowBullets = false;
    // New decals are burn marks when set, bullet holes otherwise.
    bool burnDecals = true;
    // When given, the target search visits only these leaves (the ids the walk marked,
    // ascending), found through the tree's index, instead of walking the whole leaf list: a
    // level file has thousands of leaves and sees a few hundred.
    const std::vector<int>* visibleLeaves = nullptr;
};

// Start-up, after the texture table is loaded: gives every bullet its box mesh (textured with
// the burn decal image) and makes it inactive.
void buildBulletMeshes(BulletState& state, const Texture* textures);

// Start-up: both flashes get FLASH_SIZE.
void setFlashSizes(BulletState& state);

// The lowest slot whose bullet is not flying, or −1 when all are.
int freeBulletSlot(const BulletState& state);

// Fires the bullet in the slot from the camera (its position, orientation and view axis) and
// makes the muzzle flash due. A slot outside the table (freeBulletSlot's −1) fires nothing.
void fireBullet(BulletState& state, int slot, const Camera& camera);

// The frame time every bullet moves by.
void setBulletFrameTime(BulletState& state, float frameTime);

// Once a frame, after the visibility walk has marked this frame's leaves and with the camera's
// view loaded: target search, movement, impacts (sparks into particles, decals, impact flash)
// and the range limit.
void updateBullets(BulletState& state, const BulletFrame& frame, ParticleManager& particles,
                   const Texture* textures);

// Whether the point lies inside the current OpenGL view of the camera.
bool isInView(const Camera& camera, Vector point);

// Writes the four corners of a square of half-side decal.size, centred on point, in the
// polygon's plane.
void placeDecal(Vector point, const Polygon& polygon, Decal& decal);

// Which flashes a drawFlashes call drew.
struct FlashesDrawn {
    bool impact = false;
    bool muzzle = false;
};

// Once a frame after the level: draws each flash that is due, once.
FlashesDrawn drawFlashes(BulletState& state, const Camera& camera, const Texture* textures);

// Shutdown: frees every bullet's mesh and leaves the bullets inactive.
void releaseBullets(BulletState& state);
