// The level compiler: a .map file to a sealed BSP tree in map space, with solid and empty leaves,
// the drawn faces of every empty leaf, the portals between empty leaves, the entities' flood and
// its leak, the spawn point, and the entities as the map gives them for the light baker
// (level/bake) to read its keys from. MapWorld turns the result into the engine's records.
#pragma once

#include "level/Brushes.h"
#include "level/MapFile.h"
#include "level/SurfaceKind.h"
#include "level/Winding.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A drawn piece of a brush side in a leaf, facing into the leaf.
struct CompiledFace {
    Winding winding;
    int plane = 0;
    int texture = 0;
    TextureAxes axes;
    // False for the faces the camera passes through: liquids and illusionary brushes.
    bool collides = true;
    // The index in CompiledLevel::mapEntities of the entity whose brush the face comes from.
    int entity = 0;
};

// The inside of a liquid brush: the points behind every one of its sides' planes (each plane
// faces out of the brush), of the liquid its textures name.
struct LiquidVolume {
    SurfaceKind kind = SurfaceKind::Water;
    std::vector<int> planes;
};

// Children: an index into nodes when ≥ 0, else leaf −1 − child.
struct CompiledNode {
    int plane = 0;
    int children[2] = {0, 0};
    // Faces of the build that lay on the plane and that went to each side.
    int onPlane = 0;
    int frontFaces = 0;
    int backFaces = 0;
};

struct CompiledLeaf {
    bool solid = false;
    // An empty leaf inside a detail brush: open to the portals, but it stops light and stands
    // under the player.
    bool detail = false;
    // The box of the leaf's corners (empty leaves).
    Bounds bounds;
    std::vector<CompiledFace> faces;
};

// An opening between two empty leaves; the winding faces leaves[0], the one in front of plane.
struct CompiledPortal {
    Winding winding;
    int plane = 0;
    int leaves[2] = {0, 0};
    // The node whose plane the portal lies in.
    int node = 0;
};

// A brush of an entity that neither seals the level nor stops light in the tree (a door, a lift,
// an illusionary wall): its planes, each facing out of it.
struct CompiledBrush {
    int entity = 0;
    Bounds bounds;
    std::vector<int> planes;
};

struct LevelSpawn {
    Vector3d position;
    // Degrees about the up axis, counter-clockwise seen from above, 0 along +x.
    double yaw = 0.0;
};

// The points of a line from an entity through the leaves to the outside.
struct LevelLeak {
    std::vector<Vector3d> path;
    std::string entity;
    MapLocation location;
};

struct CompiledLevel {
    std::string name;
    PlaneTable planes;
    std::vector<std::string> textures;
    // What each texture name makes of its faces, by the same index.
    std::vector<SurfaceName> surfaces;
    std::vector<CompiledNode> nodes;
    std::vector<CompiledLeaf> leaves;
    std::vector<CompiledPortal> portals;
    // The sides of the clip brushes, each facing out of its brush: collided with, never drawn
    // and not in the tree.
    std::vector<CompiledFace> clipFaces;
    // The liquid brushes, which the tree does not hold: what a body swims in.
    std::vector<LiquidVolume> liquids;
    // The root: node 0 when there is one, else leaf 0.
    int root = -1;
    LevelSpawn spawn;
    // Every entity of the map in its order, its keys and location (brushes left out): the light
    // baker reads the lights, the worldspawn's settings and the brush entities' from them.
    std::vector<MapEntity> mapEntities;
    // The brushes of the entities whose brushes are not in the tree as solid (BrushRole Model
    // and Illusionary), for the baker's shadows of the entities that ask to cast them.
    std::vector<CompiledBrush> entityBrushes;
    std::optional<LevelLeak> leak;
    // The worldspawn's keys as the map gives them (its brushes left out), for what the drawing
    // reads of it: "wad", "_wateralpha", "_fog".
    MapEntity worldspawn;
    int entities = 0;
    int brushes = 0;
    int brushFaces = 0;
    // Seconds per stage, in order.
    std::vector<std::pair<std::string, double>> times;
};

// The index of the leaf of the compiled level that holds the map point (pointChild at each
// node), and the leaf itself.
int findLevelLeaf(const CompiledLevel& level, const Vector3d& point);
inline const CompiledLeaf& leafAt(const CompiledLevel& level, const Vector3d& point) {
    return level.leaves[findLevelLeaf(level, point)];
}

// Compiles the map; warnings (skipped brushes, a leak) go to messages.
void compileMap(const MapFile& map, CompiledLevel& level, std::vector<MapMessage>& messages);

// Reads the file and compiles it; false when it cannot be read.
bool compileMapFile(const std::string& path, CompiledLevel& level,
                    std::vector<MapMessage>& messages);
