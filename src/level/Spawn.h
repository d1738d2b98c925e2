// Where the camera starts in a level file. The start entity's point is kept when it lies in an
// open leaf; a start inside a solid or outside the sealed level, or a level without one, is
// placed in an open leaf of the level's inside instead, and the warning says where.
#pragma once

#include "level/LevelCompiler.h"
#include "level/LevelTree.h"

#include <optional>
#include <string>
#include <vector>

// The start entity (info_player_start, else another info_player_) as the map gives it.
struct StartEntity {
    const MapEntity* entity = nullptr;
    LevelSpawn spawn;
};

// The compiler's tree with its leaves marked solid or open, before the solid subtrees fold away.
struct SpawnTree {
    TreeNode& root;
    const TreeNode& outside;
    const PlaneTable& planes;
    const std::vector<TreeNode*>& leaves;
    const std::vector<TreePortal>& portals;
};

// By leaf number, the open leaves the outside reaches through portals between open leaves
// (detail brushes seal like solids): the void round the level. The rest of the open leaves is
// the level's inside, whatever the entities are.
std::vector<bool> outsideReach(const SpawnTree& tree);

enum class StartPlace { Open, InSolid, Outside };

// Outside only when the level has an inside and no other entity (others: their origins) lies
// outside it: else the level leaks, and the start is where the player is meant to be.
StartPlace startPlace(const SpawnTree& tree, const std::vector<bool>& outer, const Vector3d& start,
                      const std::vector<Vector3d>& others);

struct PlacedSpawn {
    LevelSpawn spawn;
    // Set when the spawn is not the start as given: what happened, for the warning.
    std::optional<std::string> warning;
};

// After the flood: the start where it is Open; else a point of the open leaf whose box is
// nearest the start; without a start, the middle of the largest open leaf. The leaf is one of the
// inside when the level is sealed and has one, else any open leaf: in a level that leaks, the
// entities are in the open space the outside reaches, and what is sealed is a closet. No open
// leaf at all keeps the start (or the origin), with no warning: nothing of such a level is drawn.
PlacedSpawn placeSpawn(const SpawnTree& tree, const std::vector<bool>& outer, bool leaks,
                       const StartEntity* start, StartPlace place);
