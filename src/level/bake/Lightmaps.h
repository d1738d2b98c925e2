// A level file's baked light as the drawer takes it: every lit face has a grid of lumels on its
// plane, packed with the others, each inside a border of copies of its edge, into pages:
// power-of-two RGB images that the program uploads as textures. A lumel of 128 leaves its
// surface's image as it is (the drawer blends lightmaps at twice their value), 255 doubles it.
// The light of animated styles comes in layers beside the pages. Nothing is written to disk.
#pragma once

#include "level/LevelCompiler.h"
#include "level/MapWorld.h"

#include <cstdint>
#include <vector>

// Map units between neighbouring lumels of a face unless its entity or the worldspawn sets
// another ("_world_units_per_luxel"); a face too long for a page gets twice, four times… that
// spacing.
inline constexpr double LUMEL_SPACING = 16.0;
// Width and height of a page in texels. The last page is cut down to the smallest powers of two
// that hold what it carries.
inline constexpr int LIGHTMAP_PAGE_SIZE = 1024;
// Texels of copied edge around each face's grid, so that filtering never reaches a neighbour.
inline constexpr int LIGHTMAP_BORDER = 1;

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
    // Everything steady: style 0, and the switchable lights as they start.
    std::vector<LightmapPage> pages;
    // Styles 1..63. A texel's light is page + sum(value(style) * layer), clamped to 255.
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

// The texture coordinates on its page of a point of the face (map units).
void lightmapCoordinates(const LevelLightmaps& lightmaps, const FaceLightmap& face,
                         const Vector3d& point, float& s, float& t);

// The lightmap of every polygon the conversion made: result[leaf id − 1][i] for polygon i of that
// leaf. A face's triangles share its lightmap.
std::vector<std::vector<PolygonLightmap>>
polygonLightmaps(const CompiledLevel& level, const MapWorld& map, const LevelLightmaps& lightmaps);
