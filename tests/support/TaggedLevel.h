// Small levels for the level-file mesh and drawer tests: squares facing +z, each triangle tagged
// with its texture index through Polygon::texture, built into a world by the engine's own build
// and into a mesh by buildLevelMesh, as a loaded level file is.
#pragma once

#include "level/LevelMesh.h"
#include "world/World.h"

#include <vector>

// A square across x, y ∈ [centre − half, centre + half] at depth z, facing +z, as two triangles
// of texture index tag; u and v run from 0 to texels across it, v downwards.
inline void addSquare(std::vector<Polygon>& polygons, float z, float half, int tag,
                      float texels = 1.0f, float centreX = 0.0f) {
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& triangle : triangles) {
        Polygon polygon{};
        polygon.texture = static_cast<unsigned int>(tag);
        for (int k = 0; k < 3; ++k) {
            const float* corner = corners[triangle[k]];
            Vertex& vertex = polygon.vertices[k];
            vertex.position = {centreX + corner[0], corner[1], z};
            vertex.u = (corner[0] + half) / (2.0f * half) * texels;
            vertex.v = (half - corner[1]) / (2.0f * half) * texels;
        }
        polygon.computeNormal();
        polygons.push_back(polygon);
    }
}

struct TaggedLevel {
    World world;
    LevelMesh mesh;

    // pages[tag] is the lightmap page of the tag's triangles (−1 or missing: none), at the
    // page's centre.
    TaggedLevel(const std::vector<Polygon>& polygons, const std::vector<SurfaceKind>& kinds,
                const std::vector<int>& pages = {}) {
        buildWorld(world, polygons.data(), static_cast<int>(polygons.size()));
        const size_t leafCount = static_cast<size_t>(world.tree.leafCount);
        std::vector<std::vector<int>> textures(leafCount);
        std::vector<std::vector<PolygonLightmap>> lightmaps(leafCount);
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            for (const Polygon& polygon : leaf(id).polygons) {
                const int tag = static_cast<int>(polygon.texture);
                textures[static_cast<size_t>(id - 1)].push_back(tag);
                PolygonLightmap lightmap;
                lightmap.page = static_cast<size_t>(tag) < pages.size() ? pages[tag] : -1;
                for (int k = 0; k < 3; ++k) {
                    lightmap.s[k] = lightmap.t[k] = 0.5f;
                }
                lightmaps[static_cast<size_t>(id - 1)].push_back(lightmap);
            }
        }
        mesh = buildLevelMesh(world, textures, lightmaps, kinds);
    }
    ~TaggedLevel() { releaseWorld(world); }
    TaggedLevel(const TaggedLevel&) = delete;
    TaggedLevel& operator=(const TaggedLevel&) = delete;

    BspNode& leaf(int id) { return *findLeafNode(world.tree, id); }

    // The id of the leaf holding the triangles of the tag, or 0.
    int leafOf(int tag) {
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            for (const Polygon& polygon : leaf(id).polygons) {
                if (static_cast<int>(polygon.texture) == tag) {
                    return id;
                }
            }
        }
        return 0;
    }

    std::vector<int> allLeaves() const {
        std::vector<int> ids;
        for (int id = 1; id <= world.tree.leafCount; ++id) {
            ids.push_back(id);
        }
        return ids;
    }
};
