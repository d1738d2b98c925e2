#include "level/bake/Bounce.h"

#include "level/bake/Bake.h"

void addBounce(const BakeScene&, const LightKeys&, const BakeInputs&,
               const std::vector<FaceSamples>&, std::vector<FaceLight>&) {}
