// A level file's GL half: every image of its surfaces and every lightmap page uploaded, the
// batched drawer set up over its mesh, the fog its worldspawn asks for and the pages' animated
// styles. What needs no context (the images' mip levels, the styled pages) is prepared first, on
// any thread; the upload itself is made on the main thread from a finished LevelFile, at once or
// a piece at a time, and released as a whole before the context goes.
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

// The part of a level file's upload that needs no GL context, made on any thread (the shared
// pool's too): each surface's images in their mip levels, and the pages combined with every
// style at value 1. The file must outlive it.
struct PreparedLevelGl {
    struct Surface {
        // Parallel to the surface's frames and fullbright; an image that is empty or cannot be
        // prepared has no levels.
        std::vector<PreparedImage> frames;
        std::vector<PreparedImage> fullbrights;
        PreparedImage skyFar;
        PreparedImage skyNear;
    };
    // By the file's surfaces; empty for one drawn with a built-in image.
    std::vector<Surface> surfaces;
    StyledPages styles;
    // Laid out over the file's mesh, without its images.
    MapDrawer drawer;
    // An image that cannot be prepared or a styled layer that does not fit its page, each naming
    // it.
    std::vector<std::string> problems;
};

PreparedLevelGl prepareLevelFileGl(const LevelFile& file, const GlCapabilities& capabilities);

// The GL half, a piece (an image, a page, the drawer's set-up) at a time, so that a long upload
// can be spread over frames. The file must outlive it and the LevelFileGl it makes.
class LevelFileUpload {
public:
    LevelFileUpload(const LevelFile& file, PreparedLevelGl prepared,
                    const GlCapabilities& capabilities, const BuiltInImages& builtIn);
    // Releases what was sent, unless taken.
    ~LevelFileUpload();
    LevelFileUpload(const LevelFileUpload&) = delete;
    LevelFileUpload& operator=(const LevelFileUpload&) = delete;

    // Sends pieces until one has taken the seconds given or nothing is left; true when nothing
    // is left to send.
    bool send(double seconds);
    bool done() const;

    // Once done: the level's GL half, the drawer prepared over file.mesh, and the problems of
    // the preparation and of the upload (an image or page OpenGL refused, drawn untextured).
    LevelFileGl take(std::vector<std::string>& problems);

private:
    void sendSurface(size_t index);
    void sendPage(size_t index);
    void prepareDrawer();
    GlImage sendImage(const PreparedImage& image, const std::string& what);

    const LevelFile& file;
    PreparedLevelGl prepared;
    GlCapabilities capabilities;
    BuiltInImages builtIn;
    LevelFileGl gl;
    MapSurfaceImages images;
    // Pieces sent: the surfaces, then the pages, then the drawer.
    size_t sent = 0;
    bool taken = false;
};

// Prepares and uploads the whole file at once: the GL half of a level file loaded at start-up.
// An image or page OpenGL refuses, or a styled layer that does not fit its page, is one problem
// naming it; the image or page is drawn untextured, the layer left out.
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
