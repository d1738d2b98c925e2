// Light from the sky: the suns (the worldspawn's and every "_sun 1" entity), which reach a lumel
// that sees sky along their direction, and the dome of sky light from every direction of the
// upper ("_sunlight2") and lower ("_sunlight3") hemisphere.
#pragma once

#include "level/bake/Dirt.h"
#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Trace.h"

#include <vector>

// light[f] is faces[f]'s.
void addSunLight(const BakeScene& scene, const LightKeys& keys,
                 const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                 std::vector<FaceLight>& light);
void addSkyDome(const BakeScene& scene, const LightKeys& keys,
                const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                std::vector<FaceLight>& light);
