// The last steps of the bake: the faces' grids packed into pages, and their light, gamma
// applied and quantised, written into the pages with their borders and into the style layers.
#pragma once

#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Lightmaps.h"

#include <vector>

// Sorts the faces tallest first and places their grids in shelves, left to right and bottom to
// top, page after page; sizes the pages (the last cut down to the powers of two that hold it).
void packFaces(std::vector<FaceSamples>& faces, std::vector<LightmapPage>& pages);

// Writes light[f], faces[f]'s light, into the pages placed by packFaces and into out.styled,
// and fills out.faces and out.lumels.
void writeLightmaps(const std::vector<FaceSamples>& faces, const std::vector<FaceLight>& light,
                    const BakeSettings& settings, LevelLightmaps& out);
