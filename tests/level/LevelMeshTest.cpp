#include "level/LevelMesh.h"

#include "support/TaggedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

// Every triangle of the leaf as its batches give it: (texture, page) per triangle.
std::vector<std::pair<int, int>> batchTriangles(const LevelMesh& mesh, int leafId, MeshPass pass) {
    std::vector<std::pair<int, int>> found;
    const BatchRange& range = mesh.range(leafId, pass);
    for (int b = range.first; b < range.first + range.count; ++b) {
        const MeshBatch& batch = mesh.batches[static_cast<size_t>(b)];
        for (int i = 0; i < batch.indexCount; i += 3) {
            found.emplace_back(batch.texture, batch.page);
        }
    }
    return found;
}

} // namespace

// One leaf holding squares of five textures in an order of no use to a drawer: its batches come
// by pass, texture and page, one batch per key, and the kinds never drawn are left out.
TEST(LevelMesh, ALeafsTrianglesAreBatchedByPassTextureAndPage) {
    std::vector<Polygon> polygons;
    // All on one plane: one convex leaf.
    const int order[] = {3, 0, 4, 2, 1, 0, 3};
    for (size_t i = 0; i < std::size(order); ++i) {
        addSquare(polygons, -5.0f, 0.5f, order[i], 1.0f, 2.0f * static_cast<float>(i));
    }
    const std::vector<SurfaceKind> kinds = {SurfaceKind::Solid, SurfaceKind::Water,
                                            SurfaceKind::Fence, SurfaceKind::Sky,
                                            SurfaceKind::Hidden};
    // Texture 0 has page 1, texture 2 page 0; the rest none.
    TaggedLevel level(polygons, kinds, {1, -1, 0, -1, -1});
    ASSERT_EQ(level.world.tree.leafCount, 1);
    const LevelMesh& mesh = level.mesh;

    using Triangles = std::vector<std::pair<int, int>>;
    EXPECT_EQ(batchTriangles(mesh, 1, MeshPass::Opaque),
              (Triangles{{0, 1}, {0, 1}, {0, 1}, {0, 1}, {2, 0}, {2, 0}}));
    EXPECT_EQ(batchTriangles(mesh, 1, MeshPass::Sky),
              (Triangles{{3, -1}, {3, -1}, {3, -1}, {3, -1}}));
    EXPECT_EQ(batchTriangles(mesh, 1, MeshPass::Liquid), (Triangles{{1, -1}, {1, -1}}));
    EXPECT_EQ(mesh.range(1, MeshPass::Opaque).count, 2);
    EXPECT_EQ(mesh.range(1, MeshPass::Sky).count, 1);
    // The hidden square is not in the mesh.
    EXPECT_EQ(mesh.indices.size(), 12u * 3u);
}

// The corners keep the world positions and texel coordinates of the leaf's triangles and get the
// lightmap's coordinates; the batches' index runs cover the index array once.
TEST(LevelMesh, VerticesCarryPositionsTexelsAndLightmapCoordinates) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 1.0f, 0, 64.0f);
    addSquare(polygons, -9.0f, 2.0f, 1, 32.0f);
    TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid}, {0, -1});
    const LevelMesh& mesh = level.mesh;
    ASSERT_EQ(level.world.tree.leafCount, 2);

    size_t covered = 0;
    for (int id = 1; id <= 2; ++id) {
        const BspNode& leaf = level.leaf(id);
        const BatchRange& range = mesh.range(id, MeshPass::Opaque);
        ASSERT_EQ(range.count, 1);
        const MeshBatch& batch = mesh.batches[static_cast<size_t>(range.first)];
        ASSERT_EQ(batch.indexCount, leaf.polygonCount() * 3);
        EXPECT_EQ(batch.firstIndex, static_cast<int>(covered));
        covered += static_cast<size_t>(batch.indexCount);
        for (int i = 0; i < batch.indexCount; ++i) {
            const Vertex& corner = leaf.polygons[static_cast<size_t>(i / 3)].vertices[i % 3];
            const MeshVertex& vertex =
                mesh.vertices[mesh.indices[static_cast<size_t>(batch.firstIndex + i)]];
            EXPECT_EQ(std::tie(vertex.x, vertex.y, vertex.z),
                      std::tie(corner.position.x, corner.position.y, corner.position.z));
            EXPECT_EQ(std::tie(vertex.s, vertex.t), std::tie(corner.u, corner.v));
            const float lightmap = batch.page == 0 ? 0.5f : 0.0f;
            EXPECT_EQ(std::tie(vertex.ls, vertex.lt), std::tie(lightmap, lightmap));
        }
    }
    EXPECT_EQ(covered, mesh.indices.size());
}

// Texture indices the kinds do not cover are drawn as solid surfaces rather than read past the
// table, and leaves given no texture or lightmap lists get no batches.
TEST(LevelMesh, MissingTablesGiveSolidSurfacesOrNone) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 1.0f, 7);
    World world;
    buildWorld(world, polygons.data(), static_cast<int>(polygons.size()));
    const LevelMesh unknown = buildLevelMesh(world, {{7, 7}}, {}, {});
    ASSERT_EQ(unknown.range(1, MeshPass::Opaque).count, 1);
    EXPECT_EQ(unknown.batches[0].texture, 7);
    EXPECT_EQ(unknown.batches[0].page, -1);
    const LevelMesh none = buildLevelMesh(world, {}, {}, {});
    EXPECT_TRUE(none.batches.empty());
    EXPECT_EQ(none.passes.size(), 1u);
    releaseWorld(world);
}

// Squares of two textures alternating from leaf to leaf: each texture's corners, over all the
// leaves, fill one stretch of the vertex array, and each batch's corners are consecutive in it.
TEST(LevelMesh, TheCornersOfOneKeyLieTogetherAcrossLeaves) {
    std::vector<Polygon> polygons;
    for (int row = 0; row < 6; ++row) {
        addSquare(polygons, -5.0f - static_cast<float>(row), 0.5f, row % 2);
    }
    TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid});
    ASSERT_GE(level.world.tree.leafCount, 6);
    const LevelMesh& mesh = level.mesh;
    for (int texture = 0; texture < 2; ++texture) {
        std::uint32_t lowest = UINT32_MAX;
        std::uint32_t highest = 0;
        size_t count = 0;
        for (const MeshBatch& batch : mesh.batches) {
            if (batch.texture != texture) {
                continue;
            }
            for (int i = batch.firstIndex; i < batch.firstIndex + batch.indexCount; ++i) {
                lowest = std::min(lowest, mesh.indices[static_cast<size_t>(i)]);
                highest = std::max(highest, mesh.indices[static_cast<size_t>(i)]);
                ++count;
            }
        }
        EXPECT_EQ(highest - lowest + 1, count) << "texture " << texture;
    }
    for (const MeshBatch& batch : mesh.batches) {
        for (int i = 0; i < batch.indexCount; ++i) {
            EXPECT_EQ(mesh.indices[static_cast<size_t>(batch.firstIndex + i)],
                      static_cast<std::uint32_t>(batch.firstVertex + i));
        }
    }
}
