// A level file's GL half: every image of its surfaces and every lightmap page uploaded, the
// batched drawer set up over its mesh, the fog its worldspawn asks for and the pages' animated
// styles. Built on the main thread from a finished LevelFile and released as a whole before the
// context goes.
#pragma once

#include "level/LevelFile.h"
#include "render/Fog.h"
#include "render/GlImage.h"
#include "render/LevelTextures.h"
#include "render/LightStyles.h"
#include "render/MapDrawing.h"

#include <optional>
#include <string>
#include <vector>

struct LevelFileGl {
    MapDrawer drawer;
    std::optional<FogSettings> fog;
    // Every texture name made here, released together; the built-in images are not among them.
    std::vector<GlImage> uploaded;
    // By page: its texture, name 0 where OpenGL refused it.
    std::vector<GlImage> lightmapPages;
    // The pages combined with their styled layers, over the file's lightmaps.
    StyledPages styles;
};

// The texture table's images that surfaces found nowhere are drawn with.
struct BuiltInImages {
    GlImage floor;
    GlImage roof;
    GlImage wall;
};

// Uploads the file's images and pages, the pages with every style at value 1, and prepares the
// drawer over file.mesh and the styles over file.lightmaps, which must outlive it. An image or
// page OpenGL refuses, or a styled layer that does not fit its page, is one problem naming it;
// the image or page is drawn untextured, the layer left out.
void uploadLevelFile(const LevelFile& file, const GlCapabilities& capabilities,
                     const BuiltInImages& builtIn, LevelFileGl& gl,
                     std::vector<std::string>& problems);

// Brings the pages of the leaves with these ids (those the frame draws) to the styles' weights:
// recombines their rectangles whose styles changed since each was last sent and sends just those
// rectangles to their textures; a leaf out of view is brought up to date once it is in view.
// Nothing is allocated. Leaves texture unit 0's binding changed.
void animateLightStyles(LevelFileGl& gl, const LightStyleWeights& weights,
                        const std::vector<int>& leafIds);

// Deletes every texture uploadLevelFile made.
void releaseLevelFile(LevelFileGl& gl);
