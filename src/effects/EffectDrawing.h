// What the level drawer draws of the effects inside one leaf, in its back-to-front order: the
// leaf's decals and the bullets flying in it (the particles are drawParticlesInLeaf's). Each
// call sets the OpenGL state it needs and restores it.
#pragma once

#include "world/Decal.h"

struct Bullet;
struct BulletState;
struct Texture;

// One GL_QUADS with the whole texture across it: (0, 0) at corner 0, (1, 0), (1, 1), (0, 1).
void drawTexturedQuad(const Vector (&corners)[4]);

// One decal on its wall: a bullet hole (kind 0) alpha-blended in a white, unlit colour, or a
// burn mark that darkens the wall behind it by the image's alpha. The caller has set the
// texture environment to GL_MODULATE; lighting and texturing are on.
void drawDecal(const Decal& decal, const Texture* textures);

// The bullet's box at its position and orientation, untextured in a grey material; rebuilds
// its rotationMatrix.
void drawBullet(Bullet& bullet);

// Every flying bullet whose leaf is the given one, in table order.
void drawBulletsInLeaf(BulletState& state, int leaf);
