// Bounced light: the direct light of the surfaces ("_bounce" times), tinted by their textures'
// average colours, lighting the lumels that see them. Every few lumels of a face gather it over
// their hemisphere with rays that look up the light of the lumel they meet; the lumels between
// take it from those around them.
#pragma once

#include "level/bake/Dirt.h"
#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Trace.h"

#include <vector>

struct BakeInputs;

// Adds the bounced light to the steady light of the faces (light[f] is faces[f]'s), after all
// the direct light is in. lights are the point lights the bake cast, for those whose own
// "_bouncescale" holds some of their light back.
void addBounce(const BakeScene& scene, const LightKeys& keys, const BakeInputs& inputs,
               const std::vector<PointLight>& lights, const std::vector<FaceSamples>& faces,
               const DirtMap& dirt, std::vector<FaceLight>& light);
