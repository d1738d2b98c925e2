// A level file's GL half: every image of its surfaces and every lightmap page uploaded, the
// batched drawer set up over its mesh, and the fog its worldspawn asks for. Built on the main
// thread from a finished LevelFile and released as a whole before the context goes.
#pragma once

#include "level/LevelFile.h"
#include "render/Fog.h"
#include "render/GlImage.h"
#include "render/LevelTextures.h"
#include "render/MapDrawing.h"

#include <optional>
#include <string>
#include <vector>

struct LevelFileGl {
    MapDrawer drawer;
    std::optional<FogSettings> fog;
    // Every texture name made here, released together; the built-in images are not among them.
    std::vector<GlImage> uploaded;
};

// The texture table's images that surfaces found nowhere are drawn with.
struct BuiltInImages {
    GlImage floor;
    GlImage roof;
    GlImage wall;
};

// Uploads the file's images and pages and prepares the drawer over file.mesh, which must outlive
// it. An image or page OpenGL refuses is one problem naming it, and is drawn untextured.
void uploadLevelFile(const LevelFile& file, const GlCapabilities& capabilities,
                     const BuiltInImages& builtIn, LevelFileGl& gl,
                     std::vector<std::string>& problems);

// Deletes every texture uploadLevelFile made.
void releaseLevelFile(LevelFileGl& gl);
