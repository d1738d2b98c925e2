// Baked light for a compiled level, in map space and without OpenGL: every lit face gets a grid of
// lumels LUMEL_SPACING map units apart on its plane, lit by the level's lights with the shadows of
// its solid leaves, and the grids are packed, each inside a border of copies of its edge, into
// pages: power-of-two RGB images that the program uploads as textures. A lumel of 128 leaves its
// surface's image as it is (the drawer blends lightmaps at twice their value), 255 doubles it.
// Nothing is written to disk.
#pragma once

#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <cstdint>
#include <vector>

// Map units between neighbouring lumels of a face; a face too long for a page gets twice, four
// times… that spacing.
inline constexpr double LUMEL_SPACING = 16.0;
// Width and height of a page in texels. The last page is cut down to the smallest powers of two
// that hold what it carries.
inline constexpr int LIGHTMAP_PAGE_SIZE = 1024;

struct LightmapPage {
    int width = 0;
    int height = 0;
    // Red, green, blue per texel, row by row from texture coordinate t = 0.
    std::vector<std::uint8_t> rgb;
};

// A face's lightmap: lumel (i, j) lies at origin + (i · u + j · v) · spacing on the face's plane
// (u and v are unit vectors in it) and is texel (x + i, y + j) of its page.
struct FaceLightmap {
    // −1 for the faces drawn without a lightmap: sky and liquids, which give their own light.
    int page = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Vector3d origin;
    Vector3d u;
    Vector3d v;
    double spacing = LUMEL_SPACING;
};

// One face's light of one animated style, at the style's full value, on the same scale as the
// pages' bytes (added to them); the rectangle covers the face's grid and its border on its page.
struct StyledLightmap {
    int style = 0;
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // width*height*3
};

struct LevelLightmaps {
    // Everything steady: style 0, and switchable lights as they start.
    std::vector<LightmapPage> pages;
    // The animated styles 1..63: a texel's light is its page's plus the sum of value(style) times
    // each layer over it, clamped to 255.
    std::vector<StyledLightmap> styled;
    // faces[leaf][f] is the lightmap of level.leaves[leaf].faces[f].
    std::vector<std::vector<FaceLightmap>> faces;
    // Lumels baked, borders left out.
    long long lumels = 0;
};

// A leaf polygon's part of its face's lightmap: the page and its corners' texture coordinates.
struct PolygonLightmap {
    int page = -1;
    float s[3] = {};
    float t[3] = {};
};

// Bakes the lightmap of every face of the level on all cores. A light reaches a lumel when the
// segment between them crosses no solid leaf of the tree. The same level gives the same bytes
// on every run.
void bakeLevelLights(const CompiledLevel& level, LevelLightmaps& out);

// The texture coordinates on its page of a point of the face (map units).
void lightmapCoordinates(const LevelLightmaps& lightmaps, const FaceLightmap& face,
                         const Vector3d& point, float& s, float& t);

// The lightmap of every polygon the conversion made: result[leaf id − 1][i] for polygon i of that
// leaf. A face's triangles share its lightmap.
std::vector<std::vector<PolygonLightmap>>
polygonLightmaps(const CompiledLevel& level, const MapWorld& map, const LevelLightmaps& lightmaps);
