// A level file's triangles as one vertex array, for a drawer that sends them in few calls: each
// leaf's triangles are grouped into batches of one texture and one lightmap page, so a frame can
// join the batches of all its visible leaves by key and change state once per key, not per face.
// No OpenGL here: the drawer (render/MapDrawing.h) uploads nothing, it points GL at these arrays.
#pragma once

#include "level/SurfaceKind.h"
#include "level/bake/Lightmaps.h"
#include "world/World.h"

#include <array>
#include <cstdint>
#include <vector>

// One corner: world position, image coordinates in texels (u, v as the map gives them; the
// drawer divides by the image's size) and lightmap coordinates on its page.
struct MeshVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float s = 0.0f;
    float t = 0.0f;
    float ls = 0.0f;
    float lt = 0.0f;
};

// The passes a frame draws in this order; a leaf's batches come grouped by them.
enum class MeshPass { Opaque, Sky, Liquid };
inline constexpr int MESH_PASS_COUNT = 3;

// Triangles of one leaf sharing a texture (index into the level's texture names) and a lightmap
// page (−1: drawn without one): indexCount indices from firstIndex. Their corners are the
// indexCount vertices from firstVertex, in the indices' order, so a drawer may copy them whole.
struct MeshBatch {
    int texture = 0;
    int page = -1;
    int firstIndex = 0;
    int indexCount = 0;
    int firstVertex = 0;
};

// A leaf's batches of one pass: count batches from first.
struct BatchRange {
    int first = 0;
    int count = 0;
};

struct LevelMesh {
    // Grouped by pass, texture and page, then leaf by leaf: the triangles of one key in any set
    // of leaves lie in one stretch of the array, which is all a driver copies for a draw call.
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    // Leaf by leaf (ascending ids), pass by pass, then by texture and page.
    std::vector<MeshBatch> batches;
    // passes[leaf id − 1][pass]: that leaf's batches of the pass.
    std::vector<std::array<BatchRange, MESH_PASS_COUNT>> passes;
    // The kind of every texture index, as given to the build.
    std::vector<SurfaceKind> kinds;

    const BatchRange& range(int leafId, MeshPass pass) const {
        return passes[static_cast<size_t>(leafId - 1)][static_cast<size_t>(pass)];
    }
};

// The pass a kind is drawn in; Hidden and Tool surfaces are not drawn and get none (false).
bool meshPassOf(SurfaceKind kind, MeshPass& pass);

// The mesh of the world's leaves: polygon i of leaf id gets texture polygonTextures[id − 1][i]
// (whose kind is kinds[texture]) and the lightmap lightmaps[id − 1][i]; a leaf whose lightmap list
// is empty has none. A texture index outside kinds is drawn as Solid. Hidden and Tool
// triangles are left out.
LevelMesh buildLevelMesh(const World& world, const std::vector<std::vector<int>>& polygonTextures,
                         const std::vector<std::vector<PolygonLightmap>>& lightmaps,
                         const std::vector<SurfaceKind>& kinds);
