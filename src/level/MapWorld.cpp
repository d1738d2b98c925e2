#include "level/MapWorld.h"

#include "level/ThreadPool.h"
#include "level/bake/LightKeys.h"
#include "world/Level.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

// Triangles smaller than this (world units squared, twice the area) are slivers left by
// cutting: they would have no usable normal.
constexpr double MIN_TRIANGLE_AREA = 1.0e-6;

Vector toVector(const Vector3d& v) {
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

Vector3d applyRotation(const LevelTransform& transform, const Vector3d& v) {
    const auto& m = transform.matrix;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

struct Conversion {
    const CompiledLevel& level;
    MapWorld& out;
    World& world;
    // Engine leaf records by compiled leaf index, for the portal copies.
    std::vector<BspNode*> leaves;
    // Compiled leaf indices in the order of the walk, which fills them afterwards.
    std::vector<int> walk;
};

// A triangle on the plane whose face normal is the plane's unit normal: the node's partition.
Polygon partitionOf(const LevelPlane& plane, const LevelTransform& transform) {
    const Vector3d normal = normalized(applyRotation(transform, plane.normal));
    const Vector3d origin = transform.apply(plane.normal * plane.distance);
    const Vector3d helper = std::fabs(normal.y) > 0.6 ? Vector3d{1, 0, 0} : Vector3d{0, 1, 0};
    const Vector3d u = normalized(cross(helper, normal));
    const Vector3d v = cross(normal, u);
    Polygon partition{};
    partition.vertices[0].position = toVector(origin);
    partition.vertices[1].position = toVector(origin + u);
    partition.vertices[2].position = toVector(origin + v);
    partition.computeNormal();
    return partition;
}

// How far a point lies from the line through two others.
double offLine(const Vector3d& point, const Vector3d& from, const Vector3d& to) {
    const Vector3d line = to - from;
    const double span = length(line);
    return span > 0 ? length(cross(point - from, line)) / span : length(point - from);
}

// The face's triangles, each as three indices into its points. A face carries its neighbours'
// corners on its edges, so runs of its points lie on one line: a fan from one point would give
// triangles of no area along those runs, and dropping them would open the cracks the corners
// close. Instead ears are cut off at true corners (turning the face's way by more than
// COLLINEAR_DISTANCE), each leaving a polygon that still has area, until one triangle is left.
// With no points on a line this is the fan from point 0.
void triangulate(const std::vector<Vector3d>& points, const Vector3d& normal,
                 std::vector<std::array<int, 3>>& triangles) {
    triangles.clear();
    std::vector<int> ring(points.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        ring[i] = static_cast<int>(i);
    }
    const auto at = [&](size_t k) -> const Vector3d& {
        return points[static_cast<size_t>(ring[k % ring.size()])];
    };
    while (ring.size() > 3) {
        const size_t n = ring.size();
        bool cut = false;
        for (size_t step = 1; step <= n && !cut; ++step) {
            const size_t k = step % n;
            const Vector3d& previous = at(k + n - 1);
            const Vector3d& corner = at(k);
            const Vector3d& next = at(k + 1);
            const double turn = dot(cross(corner - previous, next - corner), normal);
            if (turn <= COLLINEAR_DISTANCE * length(next - previous)) {
                continue;
            }
            bool flat = true;
            for (size_t j = 2; j + 1 < n && flat; ++j) {
                flat = offLine(at(k + j), previous, next) < COLLINEAR_DISTANCE;
            }
            if (flat) {
                continue;
            }
            triangles.push_back({ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]});
            ring.erase(ring.begin() + static_cast<long>(k));
            cut = true;
        }
        if (!cut) {
            return;
        }
    }
    if (ring.size() == 3) {
        triangles.push_back({ring[0], ring[1], ring[2]});
    }
}

// The triangle of the face's points in world space, false for a sliver.
bool faceTriangle(const LevelTransform& transform, const CompiledFace& face,
                  const std::array<int, 3>& triangle, Polygon& polygon) {
    polygon = Polygon{};
    polygon.scaleU = polygon.scaleV = 1.0f / NOMINAL_TEXTURE_SIZE;
    for (int k = 0; k < 3; ++k) {
        const Vector3d& corner = face.winding.points[static_cast<size_t>(triangle[k])];
        Vertex& vertex = polygon.vertices[k];
        vertex.position = toVector(transform.apply(corner));
        vertex.u = static_cast<float>(dot(corner, face.axes.u) + face.axes.uOffset);
        vertex.v = static_cast<float>(dot(corner, face.axes.v) + face.axes.vOffset);
    }
    polygon.computeNormal();
    return magnitude(polygon.faceNormal()) >= MIN_TRIANGLE_AREA;
}

void fillLeaf(const Conversion& c, const CompiledLeaf& leaf, BspNode& node,
              std::vector<int>& textures, std::vector<PolygonSource>& sources) {
    std::vector<Polygon> polygons;
    std::vector<std::array<int, 3>> triangles;
    Polygon polygon{};
    for (size_t f = 0; f < leaf.faces.size(); ++f) {
        const CompiledFace& face = leaf.faces[f];
        triangulate(face.winding.points, c.level.planes[face.plane].normal, triangles);
        for (const std::array<int, 3>& triangle : triangles) {
            if (!faceTriangle(c.out.transform, face, triangle, polygon)) {
                continue;
            }
            polygons.push_back(polygon);
            textures.push_back(face.texture);
            sources.push_back({static_cast<int>(f), {triangle[0], triangle[1], triangle[2]}});
        }
    }
    node.polygons = std::move(polygons);
}

// What the camera collides with: the leaves' triangles of colliding faces, in leaf order, then
// the clip brushes' sides.
void collectCollision(const Conversion& c, const std::vector<std::vector<PolygonSource>>& sources,
                      size_t filled) {
    std::vector<Polygon>& collision = c.out.collision;
    for (size_t k = 0; k < c.walk.size(); ++k) {
        const int index = c.walk[k];
        const CompiledLeaf& leaf = c.level.leaves[static_cast<size_t>(index)];
        const std::vector<Polygon>& polygons = c.leaves[static_cast<size_t>(index)]->polygons;
        const std::vector<PolygonSource>& from = sources[filled + k];
        for (size_t i = 0; i < polygons.size(); ++i) {
            if (leaf.faces[static_cast<size_t>(from[i].face)].collides) {
                collision.push_back(polygons[i]);
            }
        }
    }
    std::vector<std::array<int, 3>> triangles;
    Polygon polygon{};
    for (const CompiledFace& face : c.level.clipFaces) {
        triangulate(face.winding.points, c.level.planes[face.plane].normal, triangles);
        for (const std::array<int, 3>& triangle : triangles) {
            if (faceTriangle(c.out.transform, face, triangle, polygon)) {
                collision.push_back(polygon);
            }
        }
    }
}

MapLiquid worldLiquid(const LiquidVolume& volume, const PlaneTable& planes,
                      const LevelTransform& transform) {
    MapLiquid liquid;
    liquid.kind = volume.kind;
    for (const int number : volume.planes) {
        const LevelPlane& plane = planes[number];
        const Vector3d normal = normalized(applyRotation(transform, plane.normal));
        const Vector3d onPlane = transform.apply(plane.normal * plane.distance);
        liquid.normals.push_back(toVector(normal));
        liquid.distances.push_back(static_cast<float>(dot(normal, onPlane)));
    }
    return liquid;
}

void convert(Conversion& c, int child, BspNode& node) {
    if (child < 0) {
        const int index = -1 - child;
        node.isLeaf = true;
        node.id = index + 1;
        c.leaves[index] = &node;
        c.walk.push_back(index);
        return;
    }
    const CompiledNode& compiled = c.level.nodes[child];
    node.id = child + 1;
    node.partition = partitionOf(c.level.planes[compiled.plane], c.out.transform);
    c.world.tree.splits.push_back(
        {node.id, compiled.plane, -1, compiled.frontFaces, compiled.backFaces});
    c.world.tree.coplanarTests += compiled.onPlane;
    node.front = std::make_unique<BspNode>();
    node.back = std::make_unique<BspNode>();
    convert(c, compiled.children[0], *node.front);
    convert(c, compiled.children[1], *node.back);
}

Portal* portalCopy(const CompiledPortal& portal, int id, bool reverse, BspNode* owner,
                   BspNode* neighbour, const LevelTransform& transform) {
    auto* copy = new Portal();
    copy->ownerLeaf = owner;
    copy->neighbourLeaf = neighbour;
    copy->id = id;
    copy->planeNode = portal.node + 1;
    const int count = static_cast<int>(portal.winding.points.size());
    copy->vertices.resize(count);
    for (int i = 0; i < count; ++i) {
        const int from = reverse ? count - 1 - i : i;
        copy->vertices[i].position = toVector(transform.apply(portal.winding.points[from]));
    }
    return copy;
}

// Map units between the points the floor search tries.
constexpr double FLOOR_SEARCH_STEP = 1.0;

// Halvings of the last step that place the floor between an open and a solid point.
constexpr int FLOOR_REFINEMENTS = 20;

Vector3d startEye(const CompiledLevel& level) {
    const Vector3d spawn = level.spawn.position;
    // A detail brush's inside is open, but the player stands on it.
    const auto solidAt = [&](double z) {
        const CompiledLeaf& leaf = leafAt(level, {spawn.x, spawn.y, z});
        return leaf.solid || leaf.detail;
    };
    if (solidAt(spawn.z)) {
        return spawn;
    }
    const int steps = static_cast<int>(FLOOR_SEARCH_DEPTH / FLOOR_SEARCH_STEP);
    for (int step = 1; step <= steps; ++step) {
        double solid = spawn.z - step * FLOOR_SEARCH_STEP;
        if (!solidAt(solid)) {
            continue;
        }
        double open = solid + FLOOR_SEARCH_STEP;
        for (int i = 0; i < FLOOR_REFINEMENTS; ++i) {
            const double middle = 0.5 * (open + solid);
            (solidAt(middle) ? solid : open) = middle;
        }
        const Vector3d eye{spawn.x, spawn.y, open + EYE_HEIGHT};
        return solidAt(eye.z) ? spawn : eye;
    }
    return spawn;
}

} // namespace

Vector3d LevelTransform::apply(const Vector3d& p) const {
    return applyRotation(*this, p) + offset;
}

Vector3d LevelTransform::toMap(const Vector3d& world) const {
    const Vector3d p = world - offset;
    const double scaleSquared =
        matrix[0][0] * matrix[0][0] + matrix[0][1] * matrix[0][1] + matrix[0][2] * matrix[0][2];
    double out[3] = {};
    for (int column = 0; column < 3; ++column) {
        out[column] =
            (matrix[0][column] * p.x + matrix[1][column] * p.y + matrix[2][column] * p.z) /
            scaleSquared;
    }
    return {out[0], out[1], out[2]};
}

void buildMapWorld(const CompiledLevel& level, MapWorld& out) {
    buildMapWorld(level, out, out.world);
}

void buildMapWorld(const CompiledLevel& level, MapWorld& out, World& world) {
    Conversion c{level, out, world, std::vector<BspNode*>(level.leaves.size(), nullptr), {}};
    out.textures = level.textures;
    world.built = true;
    convert(c, level.root, *world.root);
    // Each leaf's triangles are its own: they are made on every thread.
    const size_t filled = out.polygonTextures.size();
    out.polygonTextures.resize(filled + c.walk.size());
    out.polygonSources.resize(filled + c.walk.size());
    parallelFor(static_cast<int>(c.walk.size()), [&](int k) {
        const int index = c.walk[static_cast<size_t>(k)];
        fillLeaf(c, level.leaves[static_cast<size_t>(index)], *c.leaves[static_cast<size_t>(index)],
                 out.polygonTextures[filled + static_cast<size_t>(k)],
                 out.polygonSources[filled + static_cast<size_t>(k)]);
    });
    collectCollision(c, out.polygonSources, filled);
    for (const LiquidVolume& volume : level.liquids) {
        out.liquids.push_back(worldLiquid(volume, level.planes, out.transform));
    }
    BspTree& tree = world.tree;
    tree.nodeCount = static_cast<int>(level.nodes.size());
    tree.leafCount = static_cast<int>(level.leaves.size());
    // Highest key first: each insert then stops at the head of the sorted list.
    for (int i = tree.nodeCount - 1; i >= 0; --i) {
        tree.nodeList.insert(new NodeRef{i + 1, nullptr});
    }
    for (int i = tree.leafCount - 1; i >= 0; --i) {
        tree.leafList.insert(new NodeRef{i + 1, c.leaves[i]});
    }
    // Inner nodes by id, from the conversion's own walk.
    std::vector<BspNode*> inner(level.nodes.size(), nullptr);
    std::vector<BspNode*> stack{world.root.get()};
    while (!stack.empty()) {
        BspNode* node = stack.back();
        stack.pop_back();
        if (node->isLeaf) {
            continue;
        }
        inner[node->id - 1] = node;
        stack.push_back(node->front.get());
        stack.push_back(node->back.get());
    }
    tree.nodeList.forEach([&](NodeRef& ref) { ref.node = inner[ref.key - 1]; });
    indexLeaves(tree);
    // The drawer's leaf-id ranges, as the built-in world's build notes them.
    noteLeafRanges(*world.root);

    // Each leaf's portals in order, as the index of the portal and whether the leaf lies behind
    // it; the copies are then made leaf by leaf on every thread.
    std::vector<std::vector<std::pair<int, bool>>> sides(level.leaves.size());
    for (size_t p = 0; p < level.portals.size(); ++p) {
        const CompiledPortal& portal = level.portals[p];
        sides[portal.leaves[0]].emplace_back(static_cast<int>(p), false);
        sides[portal.leaves[1]].emplace_back(static_cast<int>(p), true);
    }
    parallelFor(static_cast<int>(sides.size()), [&](int l) {
        BspNode& leaf = *c.leaves[static_cast<size_t>(l)];
        const std::vector<std::pair<int, bool>>& own = sides[static_cast<size_t>(l)];
        leaf.portalCount = static_cast<int>(own.size());
        for (int k = leaf.portalCount; k >= 1; --k) {
            const auto [p, behind] = own[static_cast<size_t>(k - 1)];
            const CompiledPortal& portal = level.portals[static_cast<size_t>(p)];
            BspNode* neighbour = c.leaves[portal.leaves[behind ? 0 : 1]];
            Portal* copy = portalCopy(portal, p + 1, behind, &leaf, neighbour, out.transform);
            copy->key = k;
            leaf.portals.insert(copy);
        }
    });
    for (const BspNode* leaf : c.leaves) {
        world.distributed.push_back(leaf->portalCount);
    }

    std::vector<Polygon> all;
    for (BspNode* leaf : c.leaves) {
        all.insert(all.end(), leaf->polygons.begin(), leaf->polygons.end());
    }
    if (!all.empty()) {
        computeSceneBox(all.data(), static_cast<int>(all.size()), world.sceneMin, world.sceneMax);
    }
    out.spawn = toVector(out.transform.apply(level.spawn.position));
    out.spawnYaw = static_cast<float>(level.spawn.yaw);
    out.spawnEye =
        level.leaves.empty() ? out.spawn : toVector(out.transform.apply(startEye(level)));
    for (const PointLight& light : readLightKeys(level.mapEntities).points) {
        out.lights.push_back({toVector(out.transform.apply(light.position)), toVector(light.colour),
                              static_cast<float>(light.intensity)});
    }
    if (level.leak) {
        std::vector<Vector> path;
        for (const Vector3d& point : level.leak->path) {
            path.push_back(toVector(out.transform.apply(point)));
        }
        out.leak = std::move(path);
    }
}

const MapLiquid* liquidAt(const std::vector<MapLiquid>& liquids, Vector point) {
    for (const MapLiquid& liquid : liquids) {
        bool inside = true;
        for (size_t i = 0; i < liquid.normals.size() && inside; ++i) {
            inside = dotProduct(liquid.normals[i], point) < liquid.distances[i];
        }
        if (inside) {
            return &liquid;
        }
    }
    return nullptr;
}
