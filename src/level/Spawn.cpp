#include "level/Spawn.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// How far inside its leaf's box a moved start is put, in map units: the camera's sphere (8 map
// units across its radius) then starts clear of the walls the box shares with the leaf.
constexpr double START_CLEARANCE = 16.0;

bool openLeaf(const TreeNode& leaf) {
    return !leaf.solid && !leaf.detail;
}

// The leaves the spawn may go to: the inside's when the level is sealed and has any, else every
// open one.
std::vector<TreeNode*> candidates(const SpawnTree& tree, const std::vector<bool>& outer,
                                  bool leaks) {
    std::vector<TreeNode*> inside;
    std::vector<TreeNode*> open;
    for (TreeNode* leaf : tree.leaves) {
        if (!openLeaf(*leaf) || leaf->bounds.empty()) {
            continue;
        }
        open.push_back(leaf);
        if (!leaks && !outer[leaf->number]) {
            inside.push_back(leaf);
        }
    }
    return inside.empty() ? open : inside;
}

double boxDistanceSquared(const Bounds& box, const Vector3d& point) {
    const auto gap = [](double v, double low, double high) {
        return v < low ? low - v : v > high ? v - high : 0.0;
    };
    const double x = gap(point.x, box.mins.x, box.maxs.x);
    const double y = gap(point.y, box.mins.y, box.maxs.y);
    const double z = gap(point.z, box.mins.z, box.maxs.z);
    return x * x + y * y + z * z;
}

// The point of the box, START_CLEARANCE in from its faces (or at its middle where it is
// thinner), nearest the given one.
Vector3d clampedInto(const Bounds& box, const Vector3d& point) {
    const auto clamp = [](double v, double low, double high) {
        const double margin = std::min(START_CLEARANCE, 0.5 * (high - low));
        return std::clamp(v, low + margin, high - margin);
    };
    return {clamp(point.x, box.mins.x, box.maxs.x), clamp(point.y, box.mins.y, box.maxs.y),
            clamp(point.z, box.mins.z, box.maxs.z)};
}

// The wanted point when the tree puts it in the leaf; else the mean of the leaf's portal corners,
// which a convex leaf holds. A leaf's box reaches beyond the leaf where the leaf is slanted.
Vector3d pointIn(const SpawnTree& tree, TreeNode& leaf, const Vector3d& wanted) {
    if (treeLeaf(tree.root, wanted, tree.planes) == &leaf) {
        return wanted;
    }
    Vector3d sum;
    int count = 0;
    for (const int p : leaf.portals) {
        for (const Vector3d& point : tree.portals[p].winding.points) {
            sum += point;
            count += 1;
        }
    }
    return count > 0 ? sum * (1.0 / count) : wanted;
}

std::string mapPoint(const Vector3d& point) {
    const auto whole = [](double v) { return std::to_string(std::llround(v)); };
    return whole(point.x) + " " + whole(point.y) + " " + whole(point.z);
}

} // namespace

std::vector<bool> outsideReach(const SpawnTree& tree) {
    std::vector<bool> reached(tree.leaves.size(), false);
    std::deque<const TreeNode*> queue{&tree.outside};
    while (!queue.empty()) {
        const TreeNode* node = queue.front();
        queue.pop_front();
        for (const int p : node->portals) {
            const TreePortal& portal = tree.portals[p];
            const TreeNode* next = portal.nodes[portal.nodes[0] == node ? 1 : 0];
            if (next->outside || !openLeaf(*next) || reached[next->number]) {
                continue;
            }
            reached[next->number] = true;
            queue.push_back(next);
        }
    }
    return reached;
}

StartPlace startPlace(const SpawnTree& tree, const std::vector<bool>& outer, const Vector3d& start,
                      const std::vector<Vector3d>& others) {
    const auto outerAt = [&](const Vector3d& point) {
        const TreeNode* leaf = treeLeaf(tree.root, point, tree.planes);
        return openLeaf(*leaf) && outer[leaf->number];
    };
    if (!openLeaf(*treeLeaf(tree.root, start, tree.planes))) {
        return StartPlace::InSolid;
    }
    if (!outerAt(start) || std::any_of(others.begin(), others.end(), outerAt)) {
        return StartPlace::Open;
    }
    const bool hasInside =
        std::any_of(tree.leaves.begin(), tree.leaves.end(),
                    [&](const TreeNode* l) { return openLeaf(*l) && !outer[l->number]; });
    return hasInside ? StartPlace::Outside : StartPlace::Open;
}

PlacedSpawn placeSpawn(const SpawnTree& tree, const std::vector<bool>& outer, bool leaks,
                       const StartEntity* start, StartPlace place) {
    PlacedSpawn placed;
    if (start) {
        placed.spawn = start->spawn;
        if (place == StartPlace::Open) {
            return placed;
        }
    }
    const std::vector<TreeNode*> leaves = candidates(tree, outer, leaks);
    if (leaves.empty()) {
        return placed;
    }
    // Ties go to the first leaf in tree order, so that equal distances pick the same leaf on
    // every run.
    TreeNode* chosen = leaves.front();
    if (start) {
        const Vector3d& from = start->spawn.position;
        double nearest = boxDistanceSquared(chosen->bounds, from);
        for (TreeNode* leaf : leaves) {
            const double distance = boxDistanceSquared(leaf->bounds, from);
            if (distance < nearest) {
                nearest = distance;
                chosen = leaf;
            }
        }
        placed.spawn.position = pointIn(tree, *chosen, clampedInto(chosen->bounds, from));
    } else {
        const auto volume = [](const TreeNode* leaf) {
            const Vector3d size = leaf->bounds.maxs - leaf->bounds.mins;
            return size.x * size.y * size.z;
        };
        for (TreeNode* leaf : leaves) {
            if (volume(leaf) > volume(chosen)) {
                chosen = leaf;
            }
        }
        placed.spawn.position = pointIn(tree, *chosen, chosen->bounds.centre());
    }
    std::string text;
    if (!start) {
        text = "the level has no info_player_start; the camera starts at " +
               mapPoint(placed.spawn.position) + ", in the middle of its largest open leaf";
    } else {
        text = "this " + std::string(start->entity->className()) +
               (place == StartPlace::InSolid ? " is inside a solid" : " is outside the level") +
               "; the camera starts at " + mapPoint(placed.spawn.position) +
               ", in the nearest open leaf";
    }
    // A leak has its own warning.
    if (!leaks && outer[chosen->number]) {
        text += ", which is outside: the level seals no open space";
    }
    placed.warning = std::move(text);
    return placed;
}
