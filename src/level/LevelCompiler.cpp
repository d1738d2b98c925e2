#include "level/LevelCompiler.h"

#include "level/StageClock.h"

#include "level/BoxTree.h"
#include "level/Csg.h"
#include "level/EdgeCorners.h"
#include "level/EntityKeys.h"
#include "level/LevelTree.h"
#include "level/Spawn.h"
#include "level/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace {

// Room left between the level and the box around it, in map units: the outside.
constexpr double BOX_MARGIN = 64.0;
// A point within ON_EPSILON of every plane of a brush can lie farther than that from the box of
// its corners, near a sharp edge; the inside tests read the brushes whose boxes, widened by
// this, hold the point.
constexpr double INSIDE_MARGIN = 1.0;
// The last point of a leak's path lies this far beyond the box.
constexpr double LEAK_BEYOND = 32.0;

// The brushes of one role in a tree of their boxes, for point tests: a test reads only the
// brushes whose boxes hold the point, however many brushes crowd together or however wide one is.
class SolidBrushes {
public:
    SolidBrushes(const LevelBrushes& brushes, BrushRole role)
        : brushes(brushes), numbers(numbersOf(brushes, role)), tree(boxesOf(brushes, numbers)) {}

    // Whether the point lies in one of the brushes or on its surface: a leaf's middle lies on a
    // brush's surface only when the leaf is inside solids that touch there.
    bool inside(const Vector3d& point) const {
        Bounds at;
        at.add(point);
        bool found = false;
        tree.forEach([&](const Bounds& box) { return !found && box.overlaps(at, INSIDE_MARGIN); },
                     [&](int i) { found = found || within(brushes.brushes[numbers[i]], point); });
        return found;
    }

private:
    static std::vector<int> numbersOf(const LevelBrushes& brushes, BrushRole role) {
        std::vector<int> numbers;
        for (int b = 0; b < static_cast<int>(brushes.brushes.size()); ++b) {
            if (brushes.brushes[b].role == role) {
                numbers.push_back(b);
            }
        }
        return numbers;
    }

    static std::vector<Bounds> boxesOf(const LevelBrushes& brushes,
                                       const std::vector<int>& numbers) {
        std::vector<Bounds> boxes;
        boxes.reserve(numbers.size());
        for (const int b : numbers) {
            boxes.push_back(brushes.brushes[b].bounds);
        }
        return boxes;
    }

    bool within(const LevelBrush& brush, const Vector3d& point) const {
        for (const BrushSide& side : brush.sides) {
            if (planeDistance(brushes.planes[side.plane], point) > ON_EPSILON) {
                return false;
            }
        }
        return true;
    }

    const LevelBrushes& brushes;
    // The brushes of the role, by their number among all brushes.
    std::vector<int> numbers;
    BoxTree tree;
};

void collectLeaves(TreeNode& node, std::vector<TreeNode*>& leaves) {
    if (node.plane < 0) {
        node.number = static_cast<int>(leaves.size());
        leaves.push_back(&node);
        return;
    }
    collectLeaves(*node.children[0], leaves);
    collectLeaves(*node.children[1], leaves);
}

struct FloodSeed {
    Vector3d origin;
    const MapEntity* entity = nullptr;
};

// Breadth first from every seed through the portals between empty leaves, seeds in map order;
// detail brushes seal like solids. Returns the leak's path when the outside is reached, and
// marks reached leaves.
std::optional<LevelLeak> flood(const std::vector<FloodSeed>& seeds, TreeNode& root,
                               TreeNode& outside, const std::vector<TreeNode*>& leaves,
                               const std::vector<TreePortal>& portals, const PlaneTable& planes,
                               std::vector<bool>& reached) {
    const int outsideNumber = static_cast<int>(leaves.size());
    const auto numberOf = [&](const TreeNode* node) {
        return node->outside ? outsideNumber : node->number;
    };
    reached.assign(leaves.size() + 1, false);
    // How each leaf was reached: the portal crossed, and the seed for the first leaves.
    std::vector<int> viaPortal(leaves.size() + 1, -1);
    std::vector<int> seedOf(leaves.size() + 1, -1);
    std::deque<TreeNode*> queue;
    for (int s = 0; s < static_cast<int>(seeds.size()); ++s) {
        TreeNode* leaf = treeLeaf(root, seeds[s].origin, planes);
        if (leaf->solid || leaf->detail || reached[leaf->number]) {
            continue;
        }
        reached[leaf->number] = true;
        seedOf[leaf->number] = s;
        queue.push_back(leaf);
    }
    while (!queue.empty()) {
        TreeNode* leaf = queue.front();
        queue.pop_front();
        for (const int p : leaf->portals) {
            const TreePortal& portal = portals[p];
            TreeNode* next = portal.nodes[portal.nodes[0] == leaf ? 1 : 0];
            const int number = numberOf(next);
            if (next->solid || next->detail || reached[number]) {
                continue;
            }
            reached[number] = true;
            viaPortal[number] = p;
            seedOf[number] = seedOf[leaf->number];
            if (!next->outside) {
                queue.push_back(next);
                continue;
            }
            // The way back from the outside to the seed, then turned round.
            LevelLeak leak;
            const TreePortal& exit = portals[p];
            leak.path.push_back(exit.winding.centre() +
                                planes[exit.plane].normal *
                                    (exit.nodes[0] == &outside ? LEAK_BEYOND : -LEAK_BEYOND));
            int at = number;
            while (viaPortal[at] >= 0) {
                const TreePortal& crossed = portals[viaPortal[at]];
                leak.path.push_back(crossed.winding.centre());
                const TreeNode* from = crossed.nodes[numberOf(crossed.nodes[0]) == at ? 1 : 0];
                at = numberOf(from);
            }
            const FloodSeed& seed = seeds[seedOf[number]];
            leak.path.push_back(seed.origin);
            std::reverse(leak.path.begin(), leak.path.end());
            leak.entity = std::string(seed.entity->className());
            leak.location = seed.entity->location;
            return leak;
        }
    }
    return std::nullopt;
}

// Folds every subtree of solid leaves into one solid leaf.
void pruneSolid(TreeNode& node) {
    if (node.plane < 0) {
        return;
    }
    pruneSolid(*node.children[0]);
    pruneSolid(*node.children[1]);
    const auto solidLeaf = [](const TreeNode& child) { return child.plane < 0 && child.solid; };
    if (solidLeaf(*node.children[0]) && solidLeaf(*node.children[1])) {
        node.plane = -1;
        node.solid = true;
        node.children[0].reset();
        node.children[1].reset();
    }
}

// Numbers inner nodes and leaves in pre-order, front first, as the engine numbers its own.
int flatten(TreeNode& node, CompiledLevel& level) {
    if (node.plane < 0) {
        node.number = static_cast<int>(level.leaves.size());
        CompiledLeaf& leaf = level.leaves.emplace_back();
        leaf.solid = node.solid;
        leaf.detail = node.detail;
        leaf.bounds = node.bounds;
        return -1 - node.number;
    }
    node.number = static_cast<int>(level.nodes.size());
    level.nodes.emplace_back();
    const int index = node.number;
    level.nodes[index].plane = node.plane;
    level.nodes[index].onPlane = node.onPlane;
    level.nodes[index].frontFaces = node.frontFaces;
    level.nodes[index].backFaces = node.backFaces;
    const int front = flatten(*node.children[0], level);
    const int back = flatten(*node.children[1], level);
    level.nodes[index].children[0] = front;
    level.nodes[index].children[1] = back;
    return index;
}

struct PlacedPiece {
    const TreeNode* leaf;
    Winding winding;
};

// How far in front of a face that ends in a solid leaf the tree is asked again what lies there:
// beyond ON_EPSILON, so that no splitter the face was taken to lie on decides it again.
constexpr double FACE_AHEAD = 2.0 * ON_EPSILON;

Winding movedAlong(Winding winding, const Vector3d& offset) {
    for (Vector3d& point : winding.points) {
        point += offset;
    }
    return winding;
}

// Drops the face down the tree from node, a node of the tree under root: a node on its plane
// sends it to the side it faces, any other cuts it. A piece that ends in a solid leaf is hidden
// and dropped, unless what lies just in front of it is open: a splitter within ON_EPSILON of
// the face's plane can leave a sliver of solid leaf between the face and the leaf that sees it,
// and the piece then belongs to that leaf. ahead tells that the winding is such a piece moved
// FACE_AHEAD in front of its plane.
void placeFace(const TreeNode& root, const TreeNode& node, Winding winding, int plane,
               const PlaneTable& planes, bool ahead, std::vector<PlacedPiece>& pieces) {
    const TreeNode* at = &node;
    while (at->plane >= 0) {
        if (plane == at->plane || plane == (at->plane ^ 1)) {
            at = at->children[plane == at->plane ? 0 : 1].get();
            continue;
        }
        Winding front;
        Winding back;
        splitWinding(winding, planes[at->plane], ON_EPSILON, front, back);
        if (!front.empty() && !back.empty()) {
            placeFace(root, *at->children[1], std::move(back), plane, planes, ahead, pieces);
            winding = std::move(front);
            at = at->children[0].get();
            continue;
        }
        at = at->children[front.empty() ? 1 : 0].get();
    }
    const Vector3d offset = planes[plane].normal * FACE_AHEAD;
    if (!at->solid) {
        if (ahead) {
            winding = movedAlong(std::move(winding), -offset);
        }
        pieces.push_back({at, std::move(winding)});
    } else if (!ahead) {
        placeFace(root, root, movedAlong(std::move(winding), offset), plane, planes, true, pieces);
    }
}

struct DrawnFace {
    Winding winding;
    int plane;
    const BrushSide* side;
    bool collides = true;
    int entity = 0;
};

// Adds to the reached leaves the insides of detail brushes that a reached leaf sees through a
// side of theirs that is not drawn (hidden holds those sides' pieces), and the insides these
// lead to: behind such a side the faces the brush covers are drawn and seen. The insides of
// detail brushes that no side shows stay out of reach, solid.
void openDetail(TreeNode& root, const std::vector<DrawnFace>& hidden, const PlaneTable& planes,
                const std::vector<TreePortal>& portals, std::vector<bool>& reached) {
    std::deque<const TreeNode*> queue;
    std::vector<PlacedPiece> pieces;
    for (const DrawnFace& face : hidden) {
        const Vector3d offset = planes[face.plane].normal * FACE_AHEAD;
        pieces.clear();
        placeFace(root, root, movedAlong(face.winding, offset), face.plane, planes, true, pieces);
        for (const PlacedPiece& piece : pieces) {
            if (!reached[piece.leaf->number]) {
                continue;
            }
            const TreeNode* behind = treeLeaf(root, piece.winding.centre() - offset, planes);
            if (behind->detail && !reached[behind->number]) {
                reached[behind->number] = true;
                queue.push_back(behind);
            }
        }
    }
    while (!queue.empty()) {
        const TreeNode* leaf = queue.front();
        queue.pop_front();
        for (const int p : leaf->portals) {
            const TreePortal& portal = portals[p];
            const TreeNode* next = portal.nodes[portal.nodes[0] == leaf ? 1 : 0];
            if (next->detail && !next->outside && !reached[next->number]) {
                reached[next->number] = true;
                queue.push_back(next);
            }
        }
    }
}

// info_player_start, else the first other info_player_ entity, of those with an origin.
std::optional<StartEntity> findStart(const MapFile& map) {
    const MapEntity* start = nullptr;
    for (const MapEntity& entity : map.entities) {
        if (!entityVector(entity, "origin")) {
            continue;
        }
        if (entity.className() == "info_player_start") {
            start = &entity;
            break;
        }
        if (!start && entity.className().starts_with("info_player_")) {
            start = &entity;
        }
    }
    if (!start) {
        return std::nullopt;
    }
    StartEntity found;
    found.entity = start;
    found.spawn.position = *entityVector(*start, "origin");
    found.spawn.yaw = entityNumber(*start, "angle").value_or(0.0);
    return found;
}

// A warning about the whole level: at the worldspawn when there is one.
MapMessage worldspawnWarning(const MapFile& map, const std::string& text) {
    for (const MapEntity& entity : map.entities) {
        if (entity.className() == "worldspawn") {
            return mapMessage(MessageSeverity::Warning, map.name, entity.location, text);
        }
    }
    return mapMessage(MessageSeverity::Warning, map.name, {}, text);
}

// The brush's planes and the liquid of its first side that names one.
LiquidVolume liquidVolume(const LevelBrush& brush, const std::vector<std::string>& textures) {
    LiquidVolume volume;
    bool named = false;
    for (const BrushSide& side : brush.sides) {
        volume.planes.push_back(side.plane);
        const SurfaceKind kind = classifySurface(textures[static_cast<size_t>(side.texture)]).kind;
        if (!named && isLiquid(kind)) {
            volume.kind = kind;
            named = true;
        }
    }
    return volume;
}

} // namespace

int findLevelLeaf(const CompiledLevel& level, const Vector3d& point) {
    int child = level.root;
    while (child >= 0) {
        const CompiledNode& node = level.nodes[child];
        child = node.children[pointChild(level.planes[node.plane], point)];
    }
    return -1 - child;
}

void compileMap(const MapFile& map, CompiledLevel& level, std::vector<MapMessage>& messages) {
    StageClock clock(level.times);
    level.name = map.name;
    level.entities = static_cast<int>(map.entities.size());
    for (const MapEntity& entity : map.entities) {
        level.mapEntities.push_back({entity.keys, {}, entity.location});
    }
    for (const MapEntity& entity : map.entities) {
        if (entity.className() == "worldspawn") {
            level.worldspawn.keys = entity.keys;
            level.worldspawn.location = entity.location;
            break;
        }
    }
    checkEntityKeys(map, messages);

    LevelBrushes brushes;
    buildBrushes(map, brushes, messages);
    level.brushFaces = brushes.mapFaces;
    for (const MapEntity& entity : map.entities) {
        level.brushes += static_cast<int>(entity.brushes.size());
    }
    clock.stage("brushes");

    std::vector<LevelFace> faces = csgFaces(brushes, CsgUse::Drawing);
    // The two uses cut differently only around detail brushes.
    const bool hasDetail =
        std::any_of(brushes.brushes.begin(), brushes.brushes.end(),
                    [](const LevelBrush& brush) { return brush.role == BrushRole::Detail; });
    std::vector<LevelFace> treeFaces = hasDetail ? csgFaces(brushes, CsgUse::Tree) : faces;
    clock.stage("csg");

    std::vector<BspFace> bspFaces;
    std::vector<DrawnFace> drawn;
    std::vector<DrawnFace> hiddenDetail;
    Bounds levelBounds;
    for (LevelFace& face : faces) {
        const LevelBrush& brush = brushes.brushes[face.brush];
        const BrushSide& side = brush.sides[face.side];
        levelBounds.add(face.winding.bounds());
        if (side.drawn) {
            const bool collides =
                brush.role != BrushRole::Liquid && brush.role != BrushRole::Illusionary;
            drawn.push_back({std::move(face.winding), face.plane, &side, collides, brush.entity});
            if (brush.role == BrushRole::Liquid) {
                // Seen from below as well.
                drawn.push_back(
                    {drawn.back().winding.reversed(), face.plane ^ 1, &side, false, brush.entity});
            }
        } else if (brush.role == BrushRole::Detail) {
            hiddenDetail.push_back({std::move(face.winding), face.plane, &side});
        }
    }
    faces.clear();
    for (LevelFace& face : treeFaces) {
        const BrushRole role = brushes.brushes[face.brush].role;
        if (role != BrushRole::Model && role != BrushRole::Illusionary) {
            const Bounds bounds = face.winding.bounds();
            bspFaces.push_back({std::move(face.winding), face.plane, bounds});
        }
    }
    treeFaces.clear();
    std::unique_ptr<TreeNode> root = buildTree(std::move(bspFaces), brushes.planes);
    clock.stage("bsp");

    if (levelBounds.empty()) {
        levelBounds.add(Vector3d{});
    }
    Bounds box = levelBounds;
    box.mins = box.mins - Vector3d{BOX_MARGIN, BOX_MARGIN, BOX_MARGIN};
    box.maxs = box.maxs + Vector3d{BOX_MARGIN, BOX_MARGIN, BOX_MARGIN};
    TreeNode outside;
    std::vector<TreePortal> portals;
    buildTreePortals(*root, outside, box, brushes.planes, portals);
    std::vector<TreeNode*> leaves;
    collectLeaves(*root, leaves);
    const SolidBrushes grid(brushes, BrushRole::Structure);
    const SolidBrushes detailGrid(brushes, BrushRole::Detail);
    parallelFor(static_cast<int>(leaves.size()), [&](int i) {
        TreeNode& leaf = *leaves[i];
        Vector3d sum;
        int count = 0;
        for (const int p : leaf.portals) {
            for (const Vector3d& point : portals[p].winding.points) {
                sum += point;
                count += 1;
            }
        }
        leaf.solid = count == 0 || grid.inside(sum * (1.0 / count));
        leaf.detail = !leaf.solid && detailGrid.inside(sum * (1.0 / count));
    });
    clock.stage("portals");

    const SpawnTree spawnTree{*root, outside, brushes.planes, leaves, portals};
    const std::vector<bool> outer = outsideReach(spawnTree);
    const std::optional<StartEntity> start = findStart(map);
    std::vector<FloodSeed> seeds;
    std::vector<Vector3d> others;
    for (const MapEntity& entity : map.entities) {
        if (const std::optional<Vector3d> origin = entityVector(entity, "origin")) {
            seeds.push_back({*origin, &entity});
            if (!start || &entity != start->entity) {
                others.push_back(*origin);
            }
        }
    }
    const StartPlace startAt =
        start ? startPlace(spawnTree, outer, start->spawn.position, others) : StartPlace::Open;
    // A start outside a sealed level is misplaced, not a leak: the camera is moved in.
    if (startAt == StartPlace::Outside) {
        std::erase_if(seeds, [&](const FloodSeed& seed) { return seed.entity == start->entity; });
    }
    std::vector<bool> reached;
    level.leak = flood(seeds, *root, outside, leaves, portals, brushes.planes, reached);
    if (level.leak) {
        messages.push_back(mapMessage(MessageSeverity::Warning, map.name, level.leak->location,
                                      "leak: the outside is reached from this " +
                                          level.leak->entity + " through " +
                                          std::to_string(level.leak->path.size() - 2) +
                                          " openings; the level is kept whole"));
    } else if (std::find(reached.begin(), reached.end(), true) != reached.end()) {
        openDetail(*root, hiddenDetail, brushes.planes, portals, reached);
        // With no entity in an open leaf there is nothing to flood from: the level is kept as
        // it is, and a start inside a solid cannot make it vanish.
        for (TreeNode* leaf : leaves) {
            leaf->solid = leaf->solid || !reached[leaf->number];
        }
    }
    const PlacedSpawn spawn =
        placeSpawn(spawnTree, outer, level.leak.has_value(), start ? &*start : nullptr, startAt);
    level.spawn = spawn.spawn;
    // A level with nothing to draw is refused for that alone.
    if (spawn.warning && !drawn.empty()) {
        messages.push_back(start ? mapMessage(MessageSeverity::Warning, map.name,
                                              start->entity->location, *spawn.warning)
                                 : worldspawnWarning(map, *spawn.warning));
    }
    // Portals between empty leaves, before the solid subtrees fold away.
    struct OpenPortal {
        const TreePortal* portal;
    };
    std::vector<OpenPortal> open;
    for (const TreeNode* leaf : leaves) {
        if (leaf->solid) {
            continue;
        }
        for (const int p : leaf->portals) {
            const TreePortal& portal = portals[p];
            const TreeNode* other = portal.nodes[portal.nodes[0] == leaf ? 1 : 0];
            // Each pair once, from its front leaf.
            if (portal.nodes[0] == leaf && !other->outside && !other->solid) {
                open.push_back({&portal});
            }
        }
    }
    pruneSolid(*root);
    level.root = flatten(*root, level);
    for (const OpenPortal& o : open) {
        const TreePortal& portal = *o.portal;
        Winding winding = portal.winding;
        winding.removeCollinearPoints();
        level.portals.push_back({std::move(winding),
                                 portal.plane,
                                 {portal.nodes[0]->number, portal.nodes[1]->number},
                                 portal.madeBy->number});
    }
    clock.stage("flood");

    std::vector<std::vector<PlacedPiece>> placed(drawn.size());
    parallelFor(static_cast<int>(drawn.size()), [&](int i) {
        placeFace(*root, *root, drawn[i].winding, drawn[i].plane, brushes.planes, false, placed[i]);
    });
    for (size_t i = 0; i < drawn.size(); ++i) {
        for (PlacedPiece& piece : placed[i]) {
            piece.winding.removeCollinearPoints();
            level.leaves[piece.leaf->number].faces.push_back(
                {std::move(piece.winding), drawn[i].plane, drawn[i].side->texture,
                 drawn[i].side->axes, drawn[i].collides, drawn[i].entity});
        }
    }
    clock.stage("faces");
    addEdgeCorners(level.leaves);
    clock.stage("edges");

    for (const LevelBrush& brush : brushes.brushes) {
        if (brush.role != BrushRole::Model && brush.role != BrushRole::Illusionary) {
            continue;
        }
        CompiledBrush& kept = level.entityBrushes.emplace_back();
        kept.entity = brush.entity;
        kept.bounds = brush.bounds;
        for (const BrushSide& side : brush.sides) {
            kept.planes.push_back(side.plane);
        }
    }
    for (const LevelBrush& clip : brushes.clips) {
        for (const BrushSide& side : clip.sides) {
            level.clipFaces.push_back({side.winding, side.plane, side.texture, side.axes, true});
        }
    }
    for (const LevelBrush& brush : brushes.brushes) {
        if (brush.role == BrushRole::Liquid) {
            level.liquids.push_back(liquidVolume(brush, brushes.textures));
        }
    }
    level.planes = std::move(brushes.planes);
    level.textures = std::move(brushes.textures);
    for (const std::string& texture : level.textures) {
        level.surfaces.push_back(classifySurface(texture));
    }
}

bool compileMapFile(const std::string& path, CompiledLevel& level,
                    std::vector<MapMessage>& messages) {
    const auto start = std::chrono::steady_clock::now();
    MapFile map;
    if (!readMapFile(path, map, messages)) {
        return false;
    }
    const double read =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    level.times.emplace_back("read", read);
    compileMap(map, level, messages);
    double total = 0.0;
    for (const auto& stage : level.times) {
        total += stage.second;
    }
    level.times.emplace_back("total", total);
    return true;
}
