#include "app/LeafContents.h"

#include "app/Program.h"

void ProgramLeafContents::drawDecal(const Decal& decal) {
    pending::drawDecal(program, decal);
}

void ProgramLeafContents::drawBullets(int leafId) {
    pending::drawBullets(program, leafId);
}

void ProgramLeafContents::drawParticles(int leafId) {
    pending::drawParticlesInLeaf(program, leafId);
}
