#include "level/LevelTree.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Nodes with more faces than this split on an axial plane near their middle, which halves the
// work below them; smaller ones weigh balance and cuts over a sample of their planes.
constexpr size_t BIG_NODE_FACES = 1024;
// Axial planes nearest the middle tried per axis in a big node.
constexpr size_t MIDDLE_CANDIDATES = 4;
// Planes tried in a small node: enough for a good choice, few enough for n log n.
constexpr size_t SAMPLE_CANDIDATES = 32;
// A face cut in two costs as much balance as this many faces.
constexpr long long SPLIT_COST = 5;
// A plane off the axes costs this much more: it makes slanted leaves and inexact corners.
constexpr long long NON_AXIAL_COST = 10;
// Subtrees of at least this many faces are built side by side on the pool down to this depth.
constexpr size_t PARALLEL_FACES = 2048;
constexpr int PARALLEL_DEPTH = 4;

PlaneSide faceSide(const BspFace& face, const LevelPlane& plane) {
    if (plane.type < 3) {
        const double d = plane.normal[plane.type] * plane.distance;
        const double low = face.bounds.mins[plane.type];
        const double high = face.bounds.maxs[plane.type];
        const double sign = plane.normal[plane.type];
        if (low > d + ON_EPSILON) {
            return sign > 0 ? PlaneSide::Front : PlaneSide::Back;
        }
        if (high < d - ON_EPSILON) {
            return sign > 0 ? PlaneSide::Back : PlaneSide::Front;
        }
        if (low >= d - ON_EPSILON && high <= d + ON_EPSILON) {
            return PlaneSide::On;
        }
        return PlaneSide::Cross;
    }
    return face.winding.side(plane);
}

struct Candidate {
    int plane = -1;
    long long score = 0;
    // Faces wholly on each side of the plane.
    long long front = 0;
    long long back = 0;
};

// The even plane numbers of the faces, each once, in ascending order.
std::vector<int> uniquePlanes(const std::vector<BspFace>& faces) {
    std::vector<int> unique;
    unique.reserve(faces.size());
    for (const BspFace& face : faces) {
        unique.push_back(face.plane & ~1);
    }
    std::sort(unique.begin(), unique.end());
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    return unique;
}

// Every stride-th of the planes, at most count of them.
void sample(const std::vector<int>& from, size_t count, std::vector<int>& into) {
    if (from.size() <= count) {
        into.insert(into.end(), from.begin(), from.end());
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        into.push_back(from[i * from.size() / count]);
    }
}

Candidate chooseSplitter(const std::vector<BspFace>& faces, const PlaneTable& planes,
                         const Bounds& bounds) {
    const std::vector<int> unique = uniquePlanes(faces);
    std::vector<int> axial[3];
    std::vector<int> slanted;
    for (const int p : unique) {
        (planes[p].type < 3 ? axial[planes[p].type] : slanted).push_back(p);
    }
    const bool big = faces.size() > BIG_NODE_FACES;
    const Vector3d middle = bounds.centre();
    std::vector<int> candidates;
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<int>& list = axial[axis];
        // Nearest the middle first; plane numbers break ties.
        std::sort(list.begin(), list.end(), [&](int a, int b) {
            const double da = std::fabs(planes[a].distance - middle[axis]);
            const double db = std::fabs(planes[b].distance - middle[axis]);
            return da != db ? da < db : a < b;
        });
        const size_t take = big ? MIDDLE_CANDIDATES : SAMPLE_CANDIDATES / 4;
        candidates.insert(candidates.end(), list.begin(),
                          list.begin() + static_cast<long>(std::min(take, list.size())));
    }
    if (!big || candidates.empty()) {
        sample(slanted, SAMPLE_CANDIDATES - std::min(candidates.size(), SAMPLE_CANDIDATES / 2),
               candidates);
    }
    const Vector3d extent = bounds.maxs - bounds.mins;
    Candidate best;
    for (const int p : candidates) {
        const LevelPlane& plane = planes[p];
        long long front = 0;
        long long back = 0;
        long long split = 0;
        for (const BspFace& face : faces) {
            if ((face.plane & ~1) == p) {
                continue;
            }
            switch (faceSide(face, plane)) {
            case PlaneSide::Front:
                front += 1;
                break;
            case PlaneSide::Back:
                back += 1;
                break;
            case PlaneSide::Cross:
                split += 1;
                break;
            case PlaneSide::On:
                break;
            }
        }
        long long score = SPLIT_COST * split + std::llabs(front - back);
        if (plane.type == 3) {
            score += NON_AXIAL_COST;
        } else if (big && extent[plane.type] > 0) {
            // Away from the middle costs up to the whole node.
            const double off = std::fabs(plane.distance - middle[plane.type]) / extent[plane.type];
            score += static_cast<long long>(off * static_cast<double>(faces.size()));
        }
        if (best.plane < 0 || score < best.score) {
            best = {p, score, front, back};
        }
    }
    return best;
}

Bounds facesBounds(const std::vector<BspFace>& faces) {
    Bounds bounds;
    for (const BspFace& face : faces) {
        bounds.add(face.bounds);
    }
    return bounds;
}

// A splitter of a node: a face plane of the table, or a plane across the node's middle that no
// face lies on, numbered once the tree is built.
struct Splitter {
    LevelPlane plane;
    // The even plane number, −1 for a middle plane.
    int number = -1;

    bool holds(const BspFace& face, const PlaneTable& planes) const {
        if (number >= 0) {
            return (face.plane & ~1) == number;
        }
        const LevelPlane& own = planes[face.plane];
        return own.type == plane.type && own.normal[own.type] * own.distance == plane.distance;
    }
};

// A node whose best face plane has nothing but the node's own faces on one side cuts off only
// those; where every face plane does so (the faces of one rounded brush, each with all the
// others behind it) the tree would grow one level per face. Past CHAIN_DEPTH, which the trees
// of ordinary levels hardly reach with so many faces left, a node of more than CHAIN_FACES
// faces then splits on the axial plane, at a whole unit, through the middle face along its
// longest side, when that leaves both sides at most MIDDLE_SHARE of them.
constexpr size_t CHAIN_FACES = 64;
constexpr int CHAIN_DEPTH = 32;
constexpr double MIDDLE_SHARE = 0.75;

// The middle plane of the faces, if it divides them well enough.
std::optional<LevelPlane> middlePlane(const std::vector<BspFace>& faces, const Bounds& bounds) {
    const Vector3d extent = bounds.maxs - bounds.mins;
    const int axis =
        extent.x >= extent.y && extent.x >= extent.z ? 0 : (extent.y >= extent.z ? 1 : 2);
    std::vector<double> middles;
    middles.reserve(faces.size());
    for (const BspFace& face : faces) {
        middles.push_back(face.bounds.centre()[axis]);
    }
    const auto middle = middles.begin() + static_cast<long>(middles.size() / 2);
    std::nth_element(middles.begin(), middle, middles.end());
    LevelPlane plane;
    (axis == 0 ? plane.normal.x : axis == 1 ? plane.normal.y : plane.normal.z) = 1.0;
    plane.distance = std::round(*middle);
    plane.type = axis;
    size_t front = 0;
    size_t back = 0;
    for (const BspFace& face : faces) {
        const PlaneSide side = faceSide(face, plane);
        front += side != PlaneSide::Back ? 1 : 0;
        back += side == PlaneSide::Back || side == PlaneSide::Cross ? 1 : 0;
    }
    const double most = MIDDLE_SHARE * static_cast<double>(faces.size());
    if (static_cast<double>(front) > most || static_cast<double>(back) > most) {
        return std::nullopt;
    }
    return plane;
}

// Nodes whose splitter is a middle plane, with the plane, gathered from every thread.
struct MiddleSplits {
    std::mutex lock;
    std::vector<std::pair<TreeNode*, LevelPlane>> nodes;
};

Splitter chooseNodeSplitter(const std::vector<BspFace>& faces, const PlaneTable& planes,
                            MiddleSplits& middles, TreeNode& node, int depth) {
    const Bounds bounds = facesBounds(faces);
    const Candidate best = chooseSplitter(faces, planes, bounds);
    if (depth >= CHAIN_DEPTH && faces.size() > CHAIN_FACES &&
        std::min(best.front, best.back) == 0) {
        if (const std::optional<LevelPlane> middle = middlePlane(faces, bounds)) {
            const std::scoped_lock hold(middles.lock);
            middles.nodes.emplace_back(&node, *middle);
            return {*middle, -1};
        }
    }
    return {planes[best.plane], best.plane};
}

void buildNode(TreeNode& node, std::vector<BspFace> faces, const PlaneTable& planes,
               MiddleSplits& middles, int depth) {
    if (faces.empty()) {
        return;
    }
    const Splitter splitter = chooseNodeSplitter(faces, planes, middles, node, depth);
    node.plane = splitter.number;
    const LevelPlane& plane = splitter.plane;
    std::vector<BspFace> sides[2];
    for (BspFace& face : faces) {
        if (splitter.holds(face, planes)) {
            node.onPlane += 1;
            continue;
        }
        const PlaneSide side = faceSide(face, plane);
        if (side == PlaneSide::Front) {
            sides[0].push_back(std::move(face));
        } else if (side == PlaneSide::Back) {
            sides[1].push_back(std::move(face));
        } else {
            // A face within ON_EPSILON of the plane but on a plane of its own is cut exactly, and
            // so is one that crosses it but whose corners on one side all lie within ON_EPSILON:
            // between the plane and the nearby one that the face ends on lies a sliver of space
            // that needs the face's piece, or it would become one leaf running through every
            // wall the face belongs to.
            BspFace pieces[2];
            splitWinding(face.winding, plane, side == PlaneSide::On ? 0.0 : ON_EPSILON,
                         pieces[0].winding, pieces[1].winding);
            if (pieces[0].winding.empty() || pieces[1].winding.empty()) {
                splitWinding(face.winding, plane, 0.0, pieces[0].winding, pieces[1].winding);
            }
            for (int s = 0; s < 2; ++s) {
                if (pieces[s].winding.empty()) {
                    continue;
                }
                pieces[s].plane = face.plane;
                pieces[s].bounds = pieces[s].winding.bounds();
                sides[s].push_back(std::move(pieces[s]));
            }
        }
    }
    faces.clear();
    faces.shrink_to_fit();
    node.frontFaces = static_cast<int>(sides[0].size());
    node.backFaces = static_cast<int>(sides[1].size());
    for (auto& child : node.children) {
        child = std::make_unique<TreeNode>();
    }
    if (depth < PARALLEL_DEPTH && sides[0].size() + sides[1].size() >= PARALLEL_FACES) {
        parallelFor(2, [&](int s) {
            buildNode(*node.children[s], std::move(sides[s]), planes, middles, depth + 1);
        });
        return;
    }
    buildNode(*node.children[0], std::move(sides[0]), planes, middles, depth + 1);
    buildNode(*node.children[1], std::move(sides[1]), planes, middles, depth + 1);
}

// A portal narrower than this across its longest edge is a point or a line, left by an exact
// cut: it joins nothing.
constexpr double TINY_WIDTH = 1.0e-4;

bool tinyWinding(const Winding& winding) {
    double longest = 0.0;
    for (size_t i = 0; i < winding.points.size(); ++i) {
        const Vector3d& next = winding.points[(i + 1) % winding.points.size()];
        longest = std::fmax(longest, length(next - winding.points[i]));
    }
    return 2.0 * winding.area() <= TINY_WIDTH * longest;
}

// Links a new portal into the lists of both its nodes.
int addPortal(std::vector<TreePortal>& portals, TreePortal portal) {
    const int index = static_cast<int>(portals.size());
    portal.nodes[0]->portals.push_back(index);
    portal.nodes[1]->portals.push_back(index);
    portals.push_back(std::move(portal));
    return index;
}

void unlink(TreeNode& node, int portal) {
    std::erase(node.portals, portal);
}

Bounds portalBounds(const TreeNode& node, const std::vector<TreePortal>& portals) {
    Bounds bounds;
    for (const int p : node.portals) {
        bounds.add(portals[p].winding.bounds());
    }
    return bounds;
}

// The node's own portal: its plane within the node's bounds, cut by every portal around it.
void makeNodePortal(TreeNode& node, const PlaneTable& planes, std::vector<TreePortal>& portals) {
    const Bounds bounds = portalBounds(node, portals);
    // A node whose portals were all dropped as points or lines holds no space to divide.
    if (bounds.empty()) {
        return;
    }
    const double radius = length(bounds.maxs - bounds.mins) + 1.0;
    Winding winding = baseWinding(planes[node.plane], bounds.centre(), radius);
    for (const int p : node.portals) {
        const TreePortal& portal = portals[p];
        // The node lies in front of the portal's plane when it is the portal's front node.
        const LevelPlane& bound =
            planes[portal.nodes[0] == &node ? portal.plane : portal.plane ^ 1];
        // Cut exactly: a corner kept within ON_EPSILON beyond a bound that the node's plane
        // nearly meets would put the portal's middle in the node beyond.
        clipWinding(winding, bound, 0.0);
        if (winding.empty()) {
            return;
        }
    }
    if (tinyWinding(winding)) {
        return;
    }
    TreePortal portal;
    portal.winding = std::move(winding);
    portal.plane = node.plane;
    portal.nodes[0] = node.children[0].get();
    portal.nodes[1] = node.children[1].get();
    portal.madeBy = &node;
    addPortal(portals, std::move(portal));
}

// Hands each portal around the node to the child or children on whose side it lies.
void splitNodePortals(TreeNode& node, const PlaneTable& planes, std::vector<TreePortal>& portals) {
    const LevelPlane& plane = planes[node.plane];
    const std::vector<int> around = std::move(node.portals);
    node.portals.clear();
    for (const int p : around) {
        const int nodeSide = portals[p].nodes[0] == &node ? 0 : 1;
        TreeNode* other = portals[p].nodes[1 - nodeSide];
        unlink(*other, p);
        Winding pieces[2];
        if ((portals[p].plane ^ node.plane) <= 1) {
            // In the plane itself: the portal borders the child towards this node.
            const LevelPlane& own = planes[portals[p].plane];
            const bool towardsFront =
                dot(own.normal, plane.normal) > 0.0 ? nodeSide == 0 : nodeSide == 1;
            pieces[towardsFront ? 0 : 1] = std::move(portals[p].winding);
        } else {
            // Cut exactly: a piece kept whole because it lies within ON_EPSILON would reach
            // past the plane, and so would the pieces cut from it further down, whose middles
            // then lie in a leaf they do not border.
            splitWinding(portals[p].winding, plane, 0.0, pieces[0], pieces[1]);
        }
        portals[p].winding = Winding{};
        for (int s = 0; s < 2; ++s) {
            if (pieces[s].empty() || tinyWinding(pieces[s])) {
                continue;
            }
            TreePortal piece;
            piece.winding = std::move(pieces[s]);
            piece.plane = portals[p].plane;
            piece.madeBy = portals[p].madeBy;
            piece.nodes[nodeSide] = node.children[s].get();
            piece.nodes[1 - nodeSide] = other;
            addPortal(portals, std::move(piece));
        }
    }
}

void portalise(TreeNode& node, const PlaneTable& planes, std::vector<TreePortal>& portals) {
    if (node.plane < 0) {
        node.bounds = portalBounds(node, portals);
        return;
    }
    makeNodePortal(node, planes, portals);
    splitNodePortals(node, planes, portals);
    portalise(*node.children[0], planes, portals);
    portalise(*node.children[1], planes, portals);
}

} // namespace

std::unique_ptr<TreeNode> buildTree(std::vector<BspFace> faces, PlaneTable& planes) {
    auto root = std::make_unique<TreeNode>();
    MiddleSplits middles;
    buildNode(*root, std::move(faces), planes, middles, 0);
    // The middle planes join the table in an order of their own, not the threads': the same
    // level gets the same plane numbers every time.
    std::sort(middles.nodes.begin(), middles.nodes.end(), [](const auto& a, const auto& b) {
        return a.second.type != b.second.type ? a.second.type < b.second.type
                                              : a.second.distance < b.second.distance;
    });
    for (const auto& [node, plane] : middles.nodes) {
        node->plane = planes.findPlane(plane.normal, plane.distance) & ~1;
    }
    return root;
}

void buildTreePortals(TreeNode& root, TreeNode& outside, const Bounds& box, PlaneTable& planes,
                      std::vector<TreePortal>& portals) {
    outside.outside = true;
    const Vector3d corners[2] = {box.mins, box.maxs};
    int sides[6];
    for (int axis = 0; axis < 3; ++axis) {
        for (int end = 0; end < 2; ++end) {
            Vector3d normal;
            (axis == 0 ? normal.x : axis == 1 ? normal.y : normal.z) = end ? 1.0 : -1.0;
            sides[axis * 2 + end] = planes.findPlane(normal, dot(normal, corners[end]));
        }
    }
    const double radius = length(box.maxs - box.mins);
    for (int i = 0; i < 6; ++i) {
        // Facing out of the box: the outside lies in front.
        Winding winding = baseWinding(planes[sides[i]], box.centre(), radius);
        for (int j = 0; j < 6; ++j) {
            if (j != i) {
                clipWinding(winding, planes[sides[j] ^ 1]);
            }
        }
        TreePortal portal;
        portal.winding = std::move(winding);
        portal.plane = sides[i];
        portal.nodes[0] = &outside;
        portal.nodes[1] = &root;
        addPortal(portals, std::move(portal));
    }
    portalise(root, planes, portals);
}

TreeNode* treeLeaf(TreeNode& root, const Vector3d& point, const PlaneTable& planes) {
    TreeNode* node = &root;
    while (node->plane >= 0) {
        node = node->children[pointChild(planes[node->plane], point)].get();
    }
    return node;
}
