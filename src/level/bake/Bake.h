// The light baker of level files, in map space and without OpenGL: every lit face gets a grid of
// lumels on its plane (FaceSamples), lit in floating point by each light kind in turn (point
// lights and spotlights, surface lights, suns, the sky dome, then bounced light, ambient
// occlusion applied within the kinds, local minimum lights and the minimum light), then gamma,
// quantising, borders and packing into pages and style layers (Pack).
#pragma once

#include "level/LevelCompiler.h"
#include "level/bake/Lightmaps.h"

#include <vector>

// What the bake needs beside the compiled level.
struct BakeInputs {
    // The average colour (0..1) of each texture's image, by texture index, for bounced light;
    // white for an index it does not hold.
    std::vector<Vector3d> surfaceColours;
};

// Bakes the lightmap of every face of the level on the worker threads. The same level gives the
// same bytes on every run, whatever the number of threads.
void bakeLevelLights(const CompiledLevel& level, const BakeInputs& inputs, LevelLightmaps& out);
