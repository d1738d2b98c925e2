// Stand-ins for the subsystems whose code is not in the engine yet. The shell makes every call at
// its place in start-up, in the frame, in the controls and in the shutdown; while a subsystem is
// missing, its call lands here and does nothing. Each stand-in is one line at its call site to
// replace by the real call, and each record one member type in Program.
#pragma once

#include "objects/Object.h"

struct Decal;
struct Program;

namespace pending {

// Bullets (effects): a bullet slot with the fields firing writes and the frame time the main
// loop copies in.
struct Bullet : Object {
    int active = 0;
    int leaf = 0;
    int searching = 0;
    Vector startPosition;
    Vector direction;
    Vector previousPosition;
};

// Particles (effects).
struct ParticleManager {
    int systemCount = 0;
};

// Bullets, decals, flashes and particles (effects).
inline void buildBulletMeshes(Program&) {}
inline void updateBullets(Program&) {}
inline void drawFlashes(Program&) {}
inline void releaseBullets(Program&) {}
inline void createFountain(Program&, Vector) {}
inline void createBouncer(Program&, Vector) {}
inline void updateParticleLeaves(Program&) {}
inline void drawDecal(Program&, const Decal&) {}
inline void drawBullets(Program&, int) {}
inline void drawParticlesInLeaf(Program&, int) {}

} // namespace pending
