// Baked lighting: a 16 × 16 lightmap for every polygon of every BSP leaf, lit by nine fixed
// static lights. Baking computes each image on the polygon's plane, writes it as a TGA file
// below the start directory ("images/lm<n>.tga") and the files are then read back as OpenGL
// textures, which the level drawer multiplies onto the polygons' base textures.
#pragma once

#include "math/Vector.h"
#include "render/Texture.h"
#include "world/Bsp.h"

class MessageBoxes;

// A light used only for baking.
struct StaticLight {
    Vector position;
    float brightness = 0.0f;
    // Points at this distance or farther receive nothing from it.
    float radius = 0.0f;
    // Colour contributions, 0 to 255, stored in the order red, blue, green.
    float red = 0.0f;
    float blue = 0.0f;
    float green = 0.0f;
};

inline constexpr int STATIC_LIGHT_COUNT = 9;
// Width and height of a lightmap in texels.
inline constexpr int LIGHTMAP_SIZE = 16;

// The bake's own state.
struct LightmapState {
    StaticLight staticLights[STATIC_LIGHT_COUNT];
    // Number of the next lightmap file.
    int lightmapCounter = 0;
};

// What frees a leaf's records (LeafLightmaps): an array made with new[].
void freeLightmaps(Lightmap* lightmaps);

// Fills STATIC_LIGHT_COUNT records with the level's nine lights.
void setupStaticLights(StaticLight* staticLights);

// Bakes every leaf's lightmaps, leaves in id order (front child first) and polygons in order,
// into files numbered from lightmapCounter on in startDirectory/images, which is created when
// missing. Gives each leaf its lightmaps array (released by releaseLeafLightmaps). Returns the
// number of files that could not be written; loadLightmaps reports each of them when it finds
// the file missing.
int buildLightmaps(BspNode& root, LightmapState& state, const char* startDirectory);

// Bakes lightmaps[i] for polygons[i], i < count, lit by lightCount static lights: its image
// goes to imageDirectory/lm<lightmapCounter>.tga (the counter then moves on) and its fileName,
// coordU and coordV are set. Returns the number of files that could not be written; whatever a
// failed write left in a file's place is removed, so that reading it back reports it.
int buildLeafLightmaps(int count, const Polygon* polygons, Lightmap* lightmaps,
                       const StaticLight* staticLights, int lightCount, int& lightmapCounter,
                       const char* imageDirectory);

// Reads every leaf's lightmap files back as textures (linear magnification, nearest-mipmap-linear
// minification, clamped, with mipmaps), in the same order as the bake. A file that cannot be
// loaded is reported by the texture loader and leaves its lightmap with glName 0, which the
// drawer takes as no lightmap. True when all were loaded.
bool loadLightmaps(BspNode& root, MessageBoxes& messages);

// Shutdown, right before releaseTree: frees every leaf's lightmap records. The textures stay
// with the context, which goes with them.
void releaseLeafLightmaps(BspNode& root);
