// What the level drawer draws in the leaves besides their polygons, from the program's state:
// the decals, the bullets and the particles.
#pragma once

#include "render/LevelDrawing.h"

struct Program;

class ProgramLeafContents : public LeafContents {
public:
    explicit ProgramLeafContents(Program& program) : program(program) {}

    void drawDecal(const Decal& decal) override;
    void drawBullets(int leafId) override;
    void drawParticles(int leafId) override;

private:
    Program& program;
};
