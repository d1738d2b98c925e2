// Brushes to solids: each face's polygon is its plane clipped by the brush's other planes, and
// each brush gets the part it plays in the level from its entity and its textures.
#pragma once

#include "level/MapFile.h"
#include "level/Winding.h"

#include <string>
#include <vector>

// How a brush takes part in the level.
enum class BrushRole {
    // World brushes and those of func_group and func_detail: drawn, solid, they seal the level.
    Structure,
    // The brushes of func_detail_wall and func_detail_fence: drawn, solid, they seal the level,
    // but they are laid on it rather than part of its shell: the faces of other brushes they
    // cover are kept, and where a side of theirs that is not drawn (skip...) shows, their inside
    // is open, so that the world's own face is seen behind that side.
    Detail,
    // A brush with a `*` texture (water, slime, lava): drawn from both sides, not solid.
    Liquid,
    // The brushes of func_detail_illusionary: drawn in the leaves they lie in, but not solid,
    // not collided with, and they neither seal the level, hide other faces nor cast shadows.
    Illusionary,
    // The brushes of other func_* entities (doors, lifts, walls): drawn and collided with, but
    // they move or vanish in play, so they neither seal the level nor hide the world's faces.
    Model,
};

// Texture coordinates of a point p on a face: u = p · u + uOffset, v = p · v + vOffset, in
// texels (scale and rotation already applied to the axes).
struct TextureAxes {
    Vector3d u;
    Vector3d v;
    double uOffset = 0.0;
    double vOffset = 0.0;
};

struct BrushSide {
    int plane = 0;
    int texture = 0;
    TextureAxes axes;
    // False for tool textures (skip, nodraw, null...): the side still bounds the solid.
    bool drawn = true;
    Winding winding;
};

struct LevelBrush {
    int entity = 0;
    // Brushes clip each other's faces only within one group: 0 for the world, the entity's
    // index + 1 for a model or an illusionary entity.
    int group = 0;
    BrushRole role = BrushRole::Structure;
    Bounds bounds;
    std::vector<BrushSide> sides;
};

struct LevelBrushes {
    PlaneTable planes;
    // Texture names as the map writes them, each once; sides refer to them by index.
    std::vector<std::string> textures;
    std::vector<LevelBrush> brushes;
    // Clip brushes (a side named clip or clipplayer): never drawn nor in the tree, only
    // collided with. Their sides are marked not drawn.
    std::vector<LevelBrush> clips;
    // Faces of every brush the map holds, before anything is dropped.
    int mapFaces = 0;
};

// Builds every brush of the map that takes part in the level, and the clip brushes apart.
// Brushes of trigger entities, of the other tool textures (hint, origin...) and of brush
// entities a single-player game at normal skill removes (spawnflags 512) are left out; a
// brush whose planes enclose no volume, whose faces leave it open to one side (unbounded), or of
// more faces than any editor makes, is skipped with a warning.
void buildBrushes(const MapFile& map, LevelBrushes& brushes, std::vector<MapMessage>& messages);

// Texture axes a face of the standard syntax gets from its plane, offsets, rotation and scales,
// as Quake editors derive them; Valve 220 faces carry theirs.
TextureAxes textureAxes(const MapFace& face, const Vector3d& normal);
