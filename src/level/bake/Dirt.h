// Ambient occlusion ("dirt"): how much of the open hemisphere above each lumel nearby geometry
// hides, which darkens the light of the lights that ask for it.
#pragma once

#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/Trace.h"

#include <cmath>
#include <vector>

// occlusion[face][lumel]: the share of the lumel's surroundings that geometry hides, 0..1;
// empty when nothing asks for dirt.
struct DirtMap {
    std::vector<std::vector<float>> occlusion;
};

// What is left of a light at the lumel with the light's dirt scale and gain: 1 − scale ·
// occlusion^gain, at least 0.
inline double dirtFactor(const DirtMap& dirt, size_t face, size_t lumel, double scale,
                         double gain) {
    if (face >= dirt.occlusion.size() || lumel >= dirt.occlusion[face].size()) {
        return 1.0;
    }
    const double occlusion = dirt.occlusion[face][lumel];
    return std::fmax(0.0, 1.0 - scale * std::pow(occlusion, gain));
}

void computeDirt(const BakeScene& scene, const LightKeys& keys,
                 const std::vector<FaceSamples>& faces, DirtMap& dirt);
