// The BSP build: choosing each node's splitter, distributing its polygons to the children, and
// the tree's lookups and release.
#include "world/Bsp.h"

#include "world/Classify.h"
#include "world/Portal.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

BspNode::BspNode() = default;
BspNode::~BspNode() = default;

namespace {

// ---- Building ----

struct Choice {
    int index = -1;
    int frontCount = 0;
    int backCount = 0;
};

// Scores every candidate by the imbalance of the pieces its plane would give each side and
// picks the best one that leaves polygons on both sides; ties keep the earlier candidate.
// Taking the best candidate overall instead could pick one that sends everything to one side
// while another candidate divides the set, and that child would choose the same splitter again
// for ever. A candidate for which allowed says no is scored (its facing decisions count) but
// not chosen. Index −1: no candidate divides the set, so it is convex; the counts are then those
// of the best candidate overall.
Choice chooseAmong(const Polygon* polygons, int count, const std::vector<char>* allowed,
                   int* facingDecisions) {
    Choice best;
    Choice bestOverall;
    int bestScore = 1000000000;
    int bestOverallScore = 1000000000;
    for (int i = 0; i < count; ++i) {
        int f = 0;
        int b = 0;
        for (int j = 0; j < count; ++j) {
            switch (splitPolygon(polygons[j], polygons[i], nullptr, facingDecisions)) {
            case SplitResult::AllFront:
                f += 1;
                break;
            case SplitResult::AllBack:
                b += 1;
                break;
            case SplitResult::TwoFrontOneBack:
                f += 2;
                b += 1;
                break;
            case SplitResult::OneFrontTwoBack:
                f += 1;
                b += 2;
                break;
            case SplitResult::OneFrontOneBack:
                f += 1;
                b += 1;
                break;
            }
        }
        const int score = std::abs(f - b);
        if (score < bestOverallScore) {
            bestOverallScore = score;
            bestOverall = {i, f, b};
        }
        const bool divides = f > 0 && b > 0;
        if (divides && (!allowed || (*allowed)[i]) && score < bestScore) {
            bestScore = score;
            best = {i, f, b};
        }
    }
    if (best.index < 0) {
        best.frontCount = bestOverall.frontCount;
        best.backCount = bestOverall.backCount;
    }
    return best;
}

std::unique_ptr<BspNode> makeChild(std::vector<Polygon> polygons) {
    auto child = std::make_unique<BspNode>();
    child->polygons = std::move(polygons);
    return child;
}

// State carried down the recursion. usedOrigins marks the root polygons whose plane has split a
// node on the current path: in exact arithmetic such a plane has every polygon below on one
// side, but rounding in the cut pieces could make it seem to divide them again, so a polygon
// cut from one of them is never chosen below it. Every path thus has at most one inner node
// per root polygon, and the build always ends.
struct BuildPath {
    BspTree& tree;
    std::vector<char> usedOrigins;
};

void buildNode(BuildPath& path, BspNode& node, const std::vector<int>& origins) {
    BspTree& tree = path.tree;
    std::vector<char> allowed(node.polygons.size());
    for (int i = 0; i < node.polygonCount(); ++i) {
        allowed[i] = path.usedOrigins[origins[i]] ? 0 : 1;
    }
    const Choice choice =
        chooseAmong(node.polygons.data(), node.polygonCount(), &allowed, &tree.coplanarTests);
    if (choice.index < 0) {
        node.id = ++tree.leafCount;
        node.isLeaf = true;
        return;
    }

    node.id = ++tree.nodeCount;
    node.partition = node.polygons[choice.index];
    const int splitterOrigin = origins[choice.index];
    tree.splits.push_back(
        {node.id, splitterOrigin, choice.index, choice.frontCount, choice.backCount});

    std::vector<Polygon> front;
    std::vector<Polygon> back;
    std::vector<int> frontOrigins;
    std::vector<int> backOrigins;
    front.reserve(choice.frontCount);
    back.reserve(choice.backCount);
    const auto toFront = [&](const Polygon& polygon, int origin) {
        front.push_back(polygon);
        frontOrigins.push_back(origin);
    };
    const auto toBack = [&](const Polygon& polygon, int origin) {
        back.push_back(polygon);
        backOrigins.push_back(origin);
    };
    for (int k = 0; k < node.polygonCount(); ++k) {
        const Polygon& polygon = node.polygons[k];
        const int origin = origins[k];
        Polygon pieces[3] = {polygon, polygon, polygon};
        switch (splitPolygon(polygon, node.partition, pieces, &tree.coplanarTests)) {
        case SplitResult::AllFront:
            toFront(polygon, origin);
            break;
        case SplitResult::AllBack:
            toBack(polygon, origin);
            break;
        case SplitResult::TwoFrontOneBack:
            toFront(pieces[0], origin);
            toFront(pieces[1], origin);
            toBack(pieces[2], origin);
            break;
        case SplitResult::OneFrontTwoBack:
            toFront(pieces[0], origin);
            toBack(pieces[1], origin);
            toBack(pieces[2], origin);
            break;
        case SplitResult::OneFrontOneBack:
            toFront(pieces[0], origin);
            toBack(pieces[1], origin);
            break;
        }
    }
    node.front = makeChild(std::move(front));
    node.back = makeChild(std::move(back));
    node.polygons = std::vector<Polygon>();

    path.usedOrigins[splitterOrigin] = 1;
    buildNode(path, *node.front, frontOrigins);
    buildNode(path, *node.back, backOrigins);
    path.usedOrigins[splitterOrigin] = 0;
}

void releasePortalCopies(BspNode& leaf) {
    for (int key = leaf.portalCount; key >= 1; --key) {
        std::unique_ptr<Portal> copy(leaf.portals.find(key));
        if (copy) {
            leaf.portals.removeKey(key);
        }
    }
    leaf.portalCount = 0;
}

} // namespace

int chooseSplitter(const Polygon* polygons, int count, int& frontCount, int& backCount,
                   int* facingDecisions) {
    const Choice choice = chooseAmong(polygons, count, nullptr, facingDecisions);
    frontCount = choice.frontCount;
    backCount = choice.backCount;
    return choice.index;
}

void buildBsp(BspTree& tree, BspNode& node) {
    std::vector<int> origins(node.polygons.size());
    for (int i = 0; i < node.polygonCount(); ++i) {
        origins[i] = i;
    }
    BuildPath path{tree, std::vector<char>(node.polygons.size(), 0)};
    buildNode(path, node, origins);
}

// ---- Lookups and release ----

const BspNode& findLeafNodeAt(Vector point, const BspNode& node) {
    const BspNode* current = &node;
    while (!current->isLeaf) {
        const Side side = classifyPoint(point, current->partition.plane());
        current = side == Side::Back ? current->back.get() : current->front.get();
    }
    return *current;
}

int findLeaf(Vector point, const BspNode& node) {
    return findLeafNodeAt(point, node).id;
}

void registerNodes(BspTree& tree, BspNode& node) {
    BspNode* current = &node;
    while (!current->isLeaf) {
        tree.nodeList.insert(new NodeRef{current->id, current});
        registerNodes(tree, *current->front);
        current = current->back.get();
    }
    tree.leafList.insert(new NodeRef{current->id, current});
    if (current->id >= 1) {
        const auto index = static_cast<size_t>(current->id - 1);
        if (tree.leavesById.size() <= index) {
            tree.leavesById.resize(index + 1, nullptr);
        }
        tree.leavesById[index] = current;
    }
}

void indexLeaves(BspTree& tree) {
    tree.leavesById.assign(static_cast<size_t>(std::max(tree.leafCount, 0)), nullptr);
    // Among equal keys the list finds the first, so the first one wins here too.
    tree.leafList.forEach([&](const NodeRef& ref) {
        if (ref.key >= 1 && ref.key <= tree.leafCount &&
            tree.leavesById[static_cast<size_t>(ref.key - 1)] == nullptr) {
            tree.leavesById[static_cast<size_t>(ref.key - 1)] = ref.node;
        }
    });
}

void noteLeafRanges(BspNode& node) {
    if (node.isLeaf) {
        node.firstLeafId = node.lastLeafId = node.id;
        return;
    }
    node.firstLeafId = std::numeric_limits<int>::max();
    node.lastLeafId = 0;
    for (BspNode* child : {node.front.get(), node.back.get()}) {
        if (child) {
            noteLeafRanges(*child);
            node.firstLeafId = std::min(node.firstLeafId, child->firstLeafId);
            node.lastLeafId = std::max(node.lastLeafId, child->lastLeafId);
        }
    }
}

void releaseTree(BspNode& node) {
    if (node.isLeaf) {
        node.polygons = std::vector<Polygon>();
        releasePortalCopies(node);
        return;
    }
    node.front.reset();
    node.back.reset();
}

BspNode* findLeafNode(const BspTree& tree, int id) {
    if (id >= 1 && static_cast<size_t>(id) <= tree.leavesById.size()) {
        if (BspNode* leaf = tree.leavesById[static_cast<size_t>(id - 1)]) {
            return leaf;
        }
    }
    const NodeRef* ref = tree.leafList.find(id);
    return ref ? ref->node : nullptr;
}

BspNode* findInnerNode(const BspTree& tree, int id) {
    const NodeRef* ref = tree.nodeList.find(id);
    return ref ? ref->node : nullptr;
}
