#include "level/LevelMesh.h"

#include <algorithm>
#include <tuple>

namespace {

// One triangle waiting for its batch: what it is sorted by, and where it comes from.
struct PendingTriangle {
    MeshPass pass;
    int texture;
    int page;
    int polygon;

    auto key() const { return std::tuple(pass, texture, page); }
};

void addLeaf(LevelMesh& mesh, int leafId, const BspNode& leaf, const std::vector<int>& textures,
             const std::vector<PolygonLightmap>& lightmaps, std::vector<PendingTriangle>& pending) {
    pending.clear();
    for (size_t i = 0; i < leaf.polygons.size() && i < textures.size(); ++i) {
        const int texture = textures[i];
        const bool known = texture >= 0 && static_cast<size_t>(texture) < mesh.kinds.size();
        MeshPass pass = MeshPass::Opaque;
        if (known && !meshPassOf(mesh.kinds[static_cast<size_t>(texture)], pass)) {
            continue;
        }
        const int page = i < lightmaps.size() ? lightmaps[i].page : -1;
        pending.push_back({pass, texture, page, static_cast<int>(i)});
    }
    // Stable: triangles of one key keep the leaf's order.
    std::stable_sort(
        pending.begin(), pending.end(),
        [](const PendingTriangle& a, const PendingTriangle& b) { return a.key() < b.key(); });
    auto& passes = mesh.passes[static_cast<size_t>(leafId - 1)];
    for (const PendingTriangle& triangle : pending) {
        BatchRange& range = passes[static_cast<size_t>(triangle.pass)];
        if (range.count == 0) {
            range.first = static_cast<int>(mesh.batches.size());
        }
        const bool sameKey = range.count > 0 && mesh.batches.back().texture == triangle.texture &&
                             mesh.batches.back().page == triangle.page;
        if (!sameKey) {
            mesh.batches.push_back(
                {triangle.texture, triangle.page, static_cast<int>(mesh.indices.size()), 0});
            ++range.count;
        }
        const Polygon& polygon = leaf.polygons[static_cast<size_t>(triangle.polygon)];
        const PolygonLightmap* lightmap =
            triangle.page >= 0 ? &lightmaps[static_cast<size_t>(triangle.polygon)] : nullptr;
        for (int k = 0; k < 3; ++k) {
            const Vertex& corner = polygon.vertices[k];
            MeshVertex vertex{corner.position.x, corner.position.y, corner.position.z, corner.u,
                              corner.v};
            if (lightmap) {
                vertex.ls = lightmap->s[k];
                vertex.lt = lightmap->t[k];
            }
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back(vertex);
        }
        mesh.batches.back().indexCount += 3;
    }
}

} // namespace

bool meshPassOf(SurfaceKind kind, MeshPass& pass) {
    switch (kind) {
    case SurfaceKind::Hidden:
    case SurfaceKind::Tool:
        return false;
    case SurfaceKind::Sky:
        pass = MeshPass::Sky;
        return true;
    case SurfaceKind::Water:
    case SurfaceKind::Slime:
    case SurfaceKind::Lava:
    case SurfaceKind::Teleport:
        pass = MeshPass::Liquid;
        return true;
    case SurfaceKind::Solid:
    case SurfaceKind::Fence:
        break;
    }
    pass = MeshPass::Opaque;
    return true;
}

LevelMesh buildLevelMesh(const World& world, const std::vector<std::vector<int>>& polygonTextures,
                         const std::vector<std::vector<PolygonLightmap>>& lightmaps,
                         const std::vector<SurfaceKind>& kinds) {
    LevelMesh mesh;
    mesh.kinds = kinds;
    std::vector<const BspNode*> leaves(static_cast<size_t>(std::max(world.tree.leafCount, 0)));
    world.tree.leafList.forEach([&](const NodeRef& ref) {
        if (ref.key >= 1 && static_cast<size_t>(ref.key) <= leaves.size()) {
            leaves[static_cast<size_t>(ref.key - 1)] = ref.node;
        }
    });
    mesh.passes.resize(leaves.size());
    std::vector<PendingTriangle> pending;
    static const std::vector<int> NO_TEXTURES;
    static const std::vector<PolygonLightmap> NO_LIGHTMAPS;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (!leaves[i]) {
            continue;
        }
        addLeaf(mesh, static_cast<int>(i + 1), *leaves[i],
                i < polygonTextures.size() ? polygonTextures[i] : NO_TEXTURES,
                i < lightmaps.size() ? lightmaps[i] : NO_LIGHTMAPS, pending);
    }
    return mesh;
}
