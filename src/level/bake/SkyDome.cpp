#include "level/bake/SkyLight.h"

void addSkyDome(const BakeScene&, const LightKeys&, const std::vector<FaceSamples>&, const DirtMap&,
                std::vector<FaceLight>&) {}
