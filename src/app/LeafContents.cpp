/*
 * Forwards the level drawer's leaf callbacks to the effect drawing functions, together with the
 * program's own textures, bullets and particles.
 */
#include "app/LeafContents.h"

#include "app/Program.h"
#include "effects/EffectDrawing.h"

void ProgramLeafContents::drawDecal(const Decal& decal) {
    ::drawDecal(decal, program.textures.get());
}

void ProgramLeafContents::drawBullets(int leafId) {
    drawBulletsInLeaf(*program.bullets, leafId);
}

void ProgramLeafContents::drawParticles(int leafId) {
    drawParticlesInLeaf(program.particleManager, leafId);
}
