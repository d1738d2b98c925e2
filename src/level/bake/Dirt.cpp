#include "level/bake/Dirt.h"

void computeDirt(const BakeScene&, const LightKeys&, const std::vector<FaceSamples>&, DirtMap&) {}
