// Point lights, spotlights, the copies of surface lights and the lights spread by "_deviance":
// light from a point that reaches a lumel when the segment between them is open.
#pragma once

#include "level/LevelCompiler.h"
#include "level/bake/Dirt.h"
#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Trace.h"

#include <vector>

// Map units between the copies of a surface light on its faces.
inline constexpr double SURFACE_LIGHT_SPACING = 128.0;

// The lights the bake casts from points, in a fixed order: each light of the keys (split into its
// samples when it sets "_deviance", spread the same way on every run), then the copies of each
// surface-light template over the faces of its texture (not sky): one per SURFACE_LIGHT_SPACING
// square of a plane that the faces cover, at the middle of what they cover of it.
std::vector<PointLight> castPointLights(const CompiledLevel& level, const LightKeys& keys);

// Adds the light of every light but the local minimums (delay 4) to the faces: light[f] is
// faces[f]'s, and a light of an animated style adds into that style's light.
void addPointLights(const BakeScene& scene, const LightKeys& keys,
                    const std::vector<PointLight>& lights, const std::vector<FaceSamples>& faces,
                    const DirtMap& dirt, std::vector<FaceLight>& light);

// Raises the steady light of every lumel a local minimum light (delay 4) sees to at least its
// value: the last light pass, after the bounced light.
void applyLocalMinimumLights(const BakeScene& scene, const LightKeys& keys,
                             const std::vector<PointLight>& lights,
                             const std::vector<FaceSamples>& faces, std::vector<FaceLight>& light);
