// Light from the sky: the suns (the worldspawn's and every "_sun 1" entity), which reach a lumel
// that sees sky along their direction, and the dome of sky light from every direction of the
// upper ("_sunlight2") and lower ("_sunlight3") hemisphere. Both are lists of directions, each
// a sun of its own that needs the sky: a ray from the lumel towards it must leave the level
// through a sky face.
#pragma once

#include "level/bake/Dirt.h"
#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Trace.h"

#include <vector>

// A sun whose soft edge is wider than 0 shines from this many directions spread evenly over its
// disc, each with an equal share of its value.
inline constexpr int PENUMBRA_DIRECTIONS = 16;
// Wider soft edges are taken as this wide (degrees): a quarter of the sky is no sun.
inline constexpr double MAX_PENUMBRA = 90.0;
// The sky dome lights from this many directions of each hemisphere, spread evenly over it, cast
// from every DOME_STEP-th lumel of a face's sides (SparseGrid): sky light changes slowly.
inline constexpr int DOME_DIRECTIONS = 100;
inline constexpr int DOME_STEP = 2;

// One direction the sky lights the level from.
struct SkyDirection {
    // A unit vector from the lumel towards the sky, against the way the light travels.
    Vector3d towardsSky;
    // Colour times value.
    Vector3d light;
    double angleScale = 0.5;
    bool dirt = false;
    int style = 0;
};

// The directions of the sun's disc: its own alone without a penumbra, else PENUMBRA_DIRECTIONS
// within half the penumbra of it, each with an equal share.
std::vector<SkyDirection> sunDirections(const SunLight& sun);
// DOME_DIRECTIONS directions of the upper hemisphere (upper) or the lower, each with value / n.
std::vector<SkyDirection> domeDirections(bool upper, double value, const Vector3d& colour,
                                         double angleScale, bool dirt);

// Adds the light of each direction to every lumel that sees the sky along it: the value times
// (1 − s) + s · cos, s its angle scale, and the lumel's share left by occlusion (with the
// worldspawn's dirt scale and gain) where the direction asks for dirt. The rays go out from
// every step-th lumel of a face's sides (1: every lumel). light[f] is faces[f]'s.
void addSkyDirections(const BakeScene& scene, const BakeSettings& settings,
                      const std::vector<SkyDirection>& directions, int step,
                      const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                      std::vector<FaceLight>& light);

void addSunLight(const BakeScene& scene, const LightKeys& keys,
                 const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                 std::vector<FaceLight>& light);
void addSkyDome(const BakeScene& scene, const LightKeys& keys,
                const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                std::vector<FaceLight>& light);
