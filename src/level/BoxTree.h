// A tree of boxes over a set of items, each known by its own box: the items are halved across
// the longest side of their boxes' box, down to a few per leaf. A search descends only into
// nodes it accepts, so that finding the items near a point or a segment costs the logarithm of
// their number, however closely they crowd and however large any of them is.
#pragma once

#include "level/Winding.h"

#include <array>
#include <vector>

class BoxTree {
public:
    // Item i has boxes[i].
    explicit BoxTree(const std::vector<Bounds>& boxes);

    // Calls visit(item) for the items of every leaf that enter accepts, as it accepts the box of
    // the leaf and of every node above it.
    template <typename Enter, typename Visit> void forEach(Enter&& enter, Visit&& visit) const {
        if (nodes.empty()) {
            return;
        }
        std::array<int, MAX_DEPTH> stack{};
        size_t top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& node = nodes[static_cast<size_t>(stack[--top])];
            if (!enter(node.box)) {
                continue;
            }
            if (node.children[0] >= 0) {
                stack[top++] = node.children[1];
                stack[top++] = node.children[0];
                continue;
            }
            for (int i = node.first; i < node.last; ++i) {
                visit(items[static_cast<size_t>(i)]);
            }
        }
    }

private:
    // Entries a search keeps at most: one per level and one more; halving 2^31 items down to
    // leaves of a few takes fewer than 31 levels.
    static constexpr size_t MAX_DEPTH = 64;

    struct Node {
        Bounds box;
        // Items items[first] to items[last − 1]; children[0] < 0 for a leaf.
        int first = 0;
        int last = 0;
        int children[2] = {-1, -1};
    };

    std::vector<int> items;
    std::vector<Node> nodes;
};

// Whether the segment from a to b meets the box.
bool segmentMeets(const Vector3d& a, const Vector3d& b, const Bounds& box);
