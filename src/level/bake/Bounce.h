// Bounced light: the direct light of the surfaces ("_bounce" times), tinted by their textures'
// average colours, lighting the lumels that see them.
#pragma once

#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Trace.h"

#include <vector>

struct BakeInputs;

void addBounce(const BakeScene& scene, const LightKeys& keys, const BakeInputs& inputs,
               const std::vector<FaceSamples>& faces, std::vector<FaceLight>& light);
