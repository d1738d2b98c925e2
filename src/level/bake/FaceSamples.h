// The lumels of every lit face, laid out once for all the light kinds: each face's grid on its
// plane, and each lumel's sample point and normal.
#pragma once

#include "level/LevelCompiler.h"
#include "level/bake/LightKeys.h"
#include "level/bake/Lightmaps.h"

#include <vector>

// A lumel samples the face this far in front of it (map units).
inline constexpr double SURFACE_OFFSET = 1.0;

struct FaceSamples {
    const CompiledFace* face = nullptr;
    int leaf = 0;
    int index = 0;
    // The grid; its page and place are set by packing.
    FaceLightmap lightmap;
    // The face's plane's normal, and the box of its winding.
    Vector3d normal;
    Bounds bounds;
    // Per lumel, row by row (i fastest): the point light is sampled at, SURFACE_OFFSET in front
    // of the face and inside its edges, and the normal light strikes it with (the plane's, or
    // blended with its neighbours' when the face's entity sets "_phong").
    // normals is empty for a face that is flat: every lumel has the plane's.
    std::vector<Vector3d> points;
    std::vector<Vector3d> normals;

    const Vector3d& normalAt(size_t lumel) const {
        return normals.empty() ? normal : normals[lumel];
    }
};

// The grid axes of a plane: unit vectors u and v in it along the two axes its normal is farthest
// from, with u × v = normal.
void planeAxes(const Vector3d& normal, Vector3d& u, Vector3d& v);

// Every face of the level that takes a lightmap (sky and liquids do not), leaf by leaf, with
// its lumels. The spacing is the face's entity's "_world_units_per_luxel", else the
// worldspawn's, doubled until the grid fits a page.
std::vector<FaceSamples> layOutFaces(const CompiledLevel& level, const LightKeys& keys);
