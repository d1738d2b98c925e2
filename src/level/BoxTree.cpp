/*
 * Halves a list of item numbers into nested ranges, fits a box around each range, and tests
 * segments against boxes. The constructor makes two passes over one array of nodes: forwards to
 * split the ranges by the middles of the items' boxes, then backwards to gather the boxes from the
 * leaves up to the root. The nodes share one list of items, and a split reorders only the range of
 * its own node, so ranges made earlier stay valid.
 */
#include "level/BoxTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Items a leaf holds at most.
constexpr int LEAF_ITEMS = 8;

// The axis along which the points from first to last of order spread the most.
int widestAxis(const std::vector<Vector3d>& points, const std::vector<int>& order, int first,
               int last) {
    // The range must not be empty: its first point seeds both corners.
    Vector3d low = points[static_cast<size_t>(order[static_cast<size_t>(first)])];
    Vector3d high = low;
    for (int i = first + 1; i < last; ++i) {
        const Vector3d& p = points[static_cast<size_t>(order[static_cast<size_t>(i)])];
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    const Vector3d extent = high - low;
    // Ties go to the earlier axis: extents of 5, 5 and 2 give x.
    return extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
}

} // namespace

BoxTree::BoxTree(const std::vector<Bounds>& boxes) {
    items.resize(boxes.size());
    std::vector<Vector3d> middles(boxes.size());
    for (size_t i = 0; i < items.size(); ++i) {
        items[i] = static_cast<int>(i);
        middles[i] = boxes[i].centre();
    }
    // Without items there is no root, which forEach takes as nothing to visit.
    if (items.empty()) {
        return;
    }
    nodes.push_back({Bounds{}, 0, static_cast<int>(items.size()), {-1, -1}});
    // Nodes are split in the order they are made: no recursion, however deep.
    for (size_t n = 0; n < nodes.size(); ++n) {
        // Copied rather than held by reference, since the push_back calls below may move the
        // nodes.
        const int first = nodes[n].first;
        const int last = nodes[n].last;
        if (last - first <= LEAF_ITEMS) {
            continue;
        }
        const int axis = widestAxis(middles, items, first, last);
        // Splitting by count, not by position, halves the range even when all the middles
        // coincide: 9 items become 4 and 5, so neither side is empty and the loop ends.
        const int middle = first + (last - first) / 2;
        std::nth_element(items.begin() + first, items.begin() + middle, items.begin() + last,
                         [&](int p, int q) {
                             return middles[static_cast<size_t>(p)][axis] <
                                    middles[static_cast<size_t>(q)][axis];
                         });
        // Both indices are taken before the children are added: the root's are 1 and 2.
        nodes[n].children[0] = static_cast<int>(nodes.size());
        nodes[n].children[1] = static_cast<int>(nodes.size()) + 1;
        nodes.push_back({Bounds{}, first, middle, {-1, -1}});
        nodes.push_back({Bounds{}, middle, last, {-1, -1}});
    }
    // Children come after their parents: backwards, every node's box is made from theirs.
    for (size_t n = nodes.size(); n-- > 0;) {
        Node& node = nodes[n];
        if (node.children[0] >= 0) {
            node.box = nodes[static_cast<size_t>(node.children[0])].box;
            node.box.add(nodes[static_cast<size_t>(node.children[1])].box);
            continue;
        }
        // Leaves take the items' whole boxes, not their middles, so the boxes of two siblings may
        // overlap.
        for (int i = node.first; i < node.last; ++i) {
            node.box.add(boxes[static_cast<size_t>(items[static_cast<size_t>(i)])]);
        }
    }
}

// Narrows the part of the segment, from 0 at a to 1 at b, that lies between the box's two planes
// on each axis in turn. Touching the box counts as meeting it.
bool segmentMeets(const Vector3d& a, const Vector3d& b, const Bounds& box) {
    double enter = 0.0;
    double leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double from = a[axis];
        const double along = b[axis] - from;
        // A segment that does not move along this axis would divide by zero: it is either between
        // the planes throughout or outside for good.
        if (along == 0.0) {
            if (from < box.mins[axis] || from > box.maxs[axis]) {
                return false;
            }
            continue;
        }
        double t0 = (box.mins[axis] - from) / along;
        double t1 = (box.maxs[axis] - from) / along;
        // Running backwards meets the far plane first: from 10 to 0 against 2 to 4 gives 0.8 and
        // 0.6, swapped to 0.6 and 0.8.
        if (t0 > t1) {
            std::swap(t0, t1);
        }
        enter = std::fmax(enter, t0);
        leave = std::fmin(leave, t1);
        if (enter > leave) {
            return false;
        }
    }
    return true;
}
