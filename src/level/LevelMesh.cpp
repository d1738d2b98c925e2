/*
 * Turns the polygons of a world's leaves into one vertex array, an index array and batches for
 * each leaf. The leaves are taken in id order: each one's triangles are filtered, sorted by pass,
 * texture and page, and joined into batches, and only then are the corners of all leaves laid out
 * together by the same key. A triangle's place in the shared pending list ties the two steps
 * together, as batches count their indices from it and the layout writes the indices there. That
 * list must therefore keep its order between them.
 */
#include "level/LevelMesh.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

namespace {

// One triangle on its way into the mesh: its key, and the polygon it comes from.
struct PendingTriangle {
    MeshPass pass;
    int texture;
    int page;
    const BspNode* leaf;
    int polygon;
    // Null without a lightmap page. Like leaf, it points into data that must outlive the pending
    // list.
    const PolygonLightmap* lightmap;

    // The pass leads, so a leaf's batches of one pass end up side by side, as a BatchRange needs.
    auto key() const { return std::tuple(pass, texture, page); }
};

bool byKey(const PendingTriangle& a, const PendingTriangle& b) {
    return a.key() < b.key();
}

// The leaf's triangles, sorted by key, after those of the leaves before it; its batches, whose
// indices are the triangles' places in that order until the vertices are laid out.
void addLeaf(LevelMesh& mesh, int leafId, const BspNode& leaf, const std::vector<int>& textures,
             const std::vector<PolygonLightmap>& lightmaps, std::vector<PendingTriangle>& all) {
    // Only the tail from here is sorted: batches of earlier leaves already refer to the places
    // before it.
    const size_t first = all.size();
    // Polygons beyond the end of the texture list are dropped.
    for (size_t i = 0; i < leaf.polygons.size() && i < textures.size(); ++i) {
        const int texture = textures[i];
        const bool known = texture >= 0 && static_cast<size_t>(texture) < mesh.kinds.size();
        MeshPass pass = MeshPass::Opaque;
        if (known && !meshPassOf(mesh.kinds[static_cast<size_t>(texture)], pass)) {
            continue;
        }
        const PolygonLightmap* lightmap =
            i < lightmaps.size() && lightmaps[i].page >= 0 ? &lightmaps[i] : nullptr;
        all.push_back(
            {pass, texture, lightmap ? lightmap->page : -1, &leaf, static_cast<int>(i), lightmap});
    }
    // Stable: triangles of one key keep the leaf's order.
    std::stable_sort(all.begin() + static_cast<std::ptrdiff_t>(first), all.end(), byKey);
    auto& passes = mesh.passes[static_cast<size_t>(leafId - 1)];
    for (size_t t = first; t < all.size(); ++t) {
        const PendingTriangle& triangle = all[t];
        BatchRange& range = passes[static_cast<size_t>(triangle.pass)];
        if (range.count == 0) {
            range.first = static_cast<int>(mesh.batches.size());
        }
        // The count check keeps a pass's first triangle out of the batch before it, which belongs
        // to another pass or leaf even if texture and page match.
        const bool sameKey = range.count > 0 && mesh.batches.back().texture == triangle.texture &&
                             mesh.batches.back().page == triangle.page;
        if (!sameKey) {
            // With first = 10 and keys A, A, B, the batches start at indices 30 and 36 and grow to
            // 6 and 3 indices.
            mesh.batches.push_back({triangle.texture, triangle.page, static_cast<int>(3 * t), 0});
            ++range.count;
        }
        mesh.batches.back().indexCount += 3;
    }
}

// The corners of every triangle, grouped by key (leaf by leaf within a key), and the indices
// that point at them in the batches' order.
void layOutVertices(LevelMesh& mesh, const std::vector<PendingTriangle>& all) {
    std::vector<size_t> order(all.size());
    for (size_t t = 0; t < order.size(); ++t) {
        order[t] = t;
    }
    // Stability keeps equal keys in list order, so a batch's triangles stay neighbours among the
    // vertices too.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return byKey(all[a], all[b]); });
    mesh.vertices.resize(3 * all.size());
    mesh.indices.resize(3 * all.size());
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const PendingTriangle& triangle = all[order[slot]];
        const Polygon& polygon = triangle.leaf->polygons[static_cast<size_t>(triangle.polygon)];
        for (size_t k = 0; k < 3; ++k) {
            const Vertex& corner = polygon.vertices[k];
            MeshVertex& vertex = mesh.vertices[3 * slot + k];
            vertex = {corner.position.x, corner.position.y, corner.position.z, corner.u, corner.v};
            if (triangle.lightmap) {
                vertex.ls = triangle.lightmap->s[k];
                vertex.lt = triangle.lightmap->t[k];
            }
            // For keys A, B in one leaf and A in the next, order is 0, 2, 1: triangle 2 takes slot
            // 1, so indices 6 to 8 hold vertices 3 to 5.
            mesh.indices[3 * order[slot] + k] = static_cast<std::uint32_t>(3 * slot + k);
        }
    }
    // A batch's triangles are consecutive in their key's stretch.
    for (MeshBatch& batch : mesh.batches) {
        batch.firstVertex = static_cast<int>(mesh.indices[static_cast<size_t>(batch.firstIndex)]);
    }
}

} // namespace

// On false, pass is left as it was.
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
        // Ids start at 1; a key outside the leaf count is ignored, and its slot stays null if no
        // node fills it.
        if (ref.key >= 1 && static_cast<size_t>(ref.key) <= leaves.size()) {
            leaves[static_cast<size_t>(ref.key - 1)] = ref.node;
        }
    });
    // Sized for null leaves too, whose ranges stay empty.
    mesh.passes.resize(leaves.size());
    std::vector<PendingTriangle> all;
    // Named objects, so the choices below yield references; a temporary copy of a lightmap list
    // would leave the pending triangles' pointers dangling.
    static const std::vector<int> NO_TEXTURES;
    static const std::vector<PolygonLightmap> NO_LIGHTMAPS;
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (!leaves[i]) {
            continue;
        }
        addLeaf(mesh, static_cast<int>(i + 1), *leaves[i],
                i < polygonTextures.size() ? polygonTextures[i] : NO_TEXTURES,
                i < lightmaps.size() ? lightmaps[i] : NO_LIGHTMAPS, all);
    }
    layOutVertices(mesh, all);
    return mesh;
}
