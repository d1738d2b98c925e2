/*
 * Checks how the openings between the leaves of a BSP tree are found. Node planes become quads,
 * the quads are cut into fragments, leaves receive copies of the fragments, and the copies that
 * really lead into a neighbour are kept. One fixture stops after the cutting so that a test can
 * run the distribution itself; the other goes through the whole of buildWorld. The later tests
 * feed the geometric steps with small hand-made shapes. Leaf ids, counts and corners in the tables
 * belong to the built-in level and the order in which its tree is numbered, so a change to either
 * changes them.
 */
#include "world/Portal.h"

#include "BuiltInLevel.h"
#include "world/Classify.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Corner = std::tuple<float, float, float>;

// Corners keep the portal's own order and are compared as exact floats, so two equal lists mean
// the same start vertex and the same winding, not merely the same shape.
std::vector<Corner> cornersOf(const Portal& portal) {
    std::vector<Corner> corners;
    for (int i = 0; i < portal.vertexCount(); ++i) {
        const Vector& p = portal.vertices[i].position;
        corners.emplace_back(p.x, p.y, p.z);
    }
    return corners;
}

// A portal record that owns a copy of the given corners.
struct OwnedPortal {
    Portal portal;

    explicit OwnedPortal(const std::vector<Vector>& corners) {
        // Only the positions are filled in; the vertex normals stay at their default, so a test
        // must not expect a stored normal here.
        portal.vertices.assign(int(corners.size()), Vertex{});
        for (size_t i = 0; i < corners.size(); ++i) {
            portal.vertices[i].position = corners[i];
        }
    }
    OwnedPortal(const OwnedPortal&) = delete;
};

// The level is declared before the world and so outlives it on destruction.
struct BuiltInWorld {
    BuiltInLevel level;
    World world;

    BuiltInWorld() { buildWorld(world, level.polygons, LEVEL_POLYGON_COUNT); }

    // The id must be from 1 to the leaf count: findLeafNode gives null for others, and the result
    // is dereferenced unchecked.
    const BspNode& leaf(int id) const { return *findLeafNode(world.tree, id); }
};

// The world's build up to its first portal step, to look at the fragments and their copies.
struct DistributedWorld : World {
    // Built after the World base but before the constructor body, so its polygons are ready for
    // the steps below.
    BuiltInLevel level;

    DistributedWorld() {
        computeSceneBox(*this, level.polygons, LEVEL_POLYGON_COUNT);
        // The builder takes its input from the root's own polygon list, so the list must be filled
        // before buildBsp. Registering follows, because looking nodes up by id depends on it.
        root->polygons.assign(level.polygons, level.polygons + LEVEL_POLYGON_COUNT);
        buildBsp(*this);
        registerNodes(*this);
        buildPortals(*this);
    }
};

// The six quads are those of the tree's six inner nodes. Fragments are numbered from 1 without
// gaps, and at this stage key and id are the same number.
TEST(Portals, BuildCutsSixQuadsIntoFortySixFragments) {
    DistributedWorld w;
    ASSERT_EQ(w.portals.globalPortalCount, 46);
    for (int key = 1; key <= 46; ++key) {
        SCOPED_TRACE(key);
        const Portal* fragment = w.portals.globalPortals.find(key);
        ASSERT_NE(fragment, nullptr);
        EXPECT_EQ(fragment->key, key);
        EXPECT_EQ(fragment->id, key);
        EXPECT_GE(fragment->vertexCount(), 3);
        EXPECT_LE(fragment->vertexCount(), 4);
        // It lies in its node's plane and no node plane cuts it any more.
        EXPECT_EQ(classifyPortal(*fragment,
                                 findInnerNode(w.tree, fragment->planeNode)->partition.plane()),
                  PortalSide::Coplanar);
        // The loop includes the fragment's own node. A fragment in that plane still gives AllFront
        // or AllBack, by its facing, so Spanning is wrong for every node.
        for (int node = 1; node <= w.tree.nodeCount; ++node) {
            Portal front, back;
            EXPECT_NE(
                splitPortal(*fragment, findInnerNode(w.tree, node)->partition.plane(), front, back),
                ClipResult::Spanning)
                << "node " << node;
            // The output pieces are filled only by a real cut; any other result must leave them
            // empty.
            EXPECT_TRUE(front.vertices.empty());
        }
    }
    EXPECT_EQ(w.portals.globalPortals.find(47), nullptr);
}

TEST(Portals, DistributionCopiesFragmentsIntoTheLeavesTheyBound) {
    DistributedWorld w;
    distributePortals(w);
    // Copies per leaf, in order of leaf id. They add up to 3 + 3 + 10 + 7 + 14 + 13 + 19 = 69.
    const int expected[] = {3, 3, 10, 7, 14, 13, 19};
    std::set<int> idsSeen;
    int copies = 0;
    for (int id = 1; id <= 7; ++id) {
        SCOPED_TRACE(id);
        const BspNode& leaf = *findLeafNode(w.tree, id);
        EXPECT_EQ(leaf.portalCount, expected[id - 1]);
        for (int key = 1; key <= leaf.portalCount; ++key) {
            const Portal& copy = *leaf.portals.find(key);
            // In a leaf, key is the copy's place in that leaf's list, from 1 up, while id still
            // names the global fragment. The two agree only by chance.
            EXPECT_EQ(copy.key, key);
            // A copy is the fragment's shape, carrying its id, in a record of its own.
            const Portal& fragment = *w.portals.globalPortals.find(copy.id);
            EXPECT_EQ(cornersOf(copy), cornersOf(fragment));
            EXPECT_NE(copy.vertices.data(), fragment.vertices.data());
            EXPECT_EQ(copy.planeNode, fragment.planeNode);
            idsSeen.insert(copy.id);
            ++copies;
        }
    }
    EXPECT_EQ(copies, 69);
    // Every fragment reaches some leaf. With 69 copies of 46 fragments, at least 23 fragments have
    // a single copy and so cannot join two leaves; the finishing step has to drop such copies.
    EXPECT_EQ(int(idsSeen.size()), 46);
}

// What a copy in the finished world should look like, seen from the leaf that holds it. For leaf 1
// to leaf 2 the facing is (0, -1, 0): room A lies below its ceiling, so the normal points down
// into it.
struct KeptCopy {
    int leaf;
    int neighbour;
    // Unit direction of the face normal: into the copy's own leaf.
    Vector facing;
    // Both directions through an opening share one list, so its order can fit at most one of them.
    // Compare it sorted.
    std::vector<Corner> corners;
};

// One copy each way through each of the seven openings.
const std::vector<KeptCopy>& keptCopies() {
    static const std::vector<Corner> ceilingA = {
        {20, 10, -40}, {20, 10, 40}, {-80, 10, 40}, {-80, 10, -40}};
    static const std::vector<Corner> northA = {
        {20, 10, 40}, {20, -10, 40}, {-80, -10, 40}, {-80, 10, 40}};
    static const std::vector<Corner> doorAB = {
        {20, -10, -40}, {20, -10, 40}, {20, 10, 40}, {20, 10, -40}};
    static const std::vector<Corner> gable = {{20, 40, 0}, {20, 10, -40}, {20, 10, 40}};
    static const std::vector<Corner> doorBC = {
        {120, -10, 40}, {100, -10, 40}, {100, 10, 40}, {120, 10, 40}};
    static const std::vector<Corner> middleC = {
        {120, -10, 60}, {100, -10, 60}, {100, 10, 60}, {120, 10, 60}};
    static const std::vector<Corner> doorCD = {
        {120, 10, 80}, {100, 10, 80}, {100, -10, 80}, {120, -10, 80}};
    static const std::vector<KeptCopy> copies = {
        {1, 2, {0, -1, 0}, ceilingA}, {1, 5, {0, 0, -1}, northA}, {1, 3, {-1, 0, 0}, doorAB},
        {2, 1, {0, 1, 0}, ceilingA},  {2, 3, {-1, 0, 0}, gable},  {3, 1, {1, 0, 0}, doorAB},
        {3, 2, {1, 0, 0}, gable},     {3, 4, {0, 0, -1}, doorBC}, {4, 3, {0, 0, 1}, doorBC},
        {4, 7, {0, 0, -1}, middleC},  {5, 1, {0, 0, 1}, northA},  {6, 7, {0, 0, 1}, doorCD},
        {7, 6, {0, 0, -1}, doorCD},   {7, 4, {0, 0, 1}, middleC},
    };
    return copies;
}

// Takes the first copy that leads to the given leaf, or null if there is none. It reads
// neighbourLeaf of each copy it passes, so it suits a finished world only; in this level no two
// leaves share more than one opening.
const Portal* copyTowards(const BspNode& leaf, int neighbour) {
    for (int key = 1; key <= leaf.portalCount; ++key) {
        const Portal* copy = leaf.portals.find(key);
        if (copy->neighbourLeaf->id == neighbour) {
            return copy;
        }
    }
    return nullptr;
}

// Works on its own copy of the list. Sorting drops both the start vertex and the winding, so
// direction has to be checked separately.
std::vector<Corner> sorted(std::vector<Corner> corners) {
    std::sort(corners.begin(), corners.end());
    return corners;
}

TEST(Portals, FinishKeepsOneCopyEachWayThroughEveryOpening) {
    const BuiltInWorld w;
    int total = 0;
    for (int id = 1; id <= 7; ++id) {
        total += w.leaf(id).portalCount;
    }
    // Seven openings, two copies each. As the loop below finds fourteen different leaf pairs, this
    // total also rules out any surplus copy.
    EXPECT_EQ(total, 14);
    for (const KeptCopy& expected : keptCopies()) {
        SCOPED_TRACE(::testing::Message()
                     << "leaf " << expected.leaf << " to leaf " << expected.neighbour);
        const BspNode& leaf = w.leaf(expected.leaf);
        const Portal* copy = copyTowards(leaf, expected.neighbour);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ownerLeaf, &leaf);
        EXPECT_EQ(copy->vertexCount(), int(expected.corners.size()));
        // Exact corners: the crossings are computed in double precision and land on them.
        EXPECT_EQ(sorted(cornersOf(*copy)), sorted(expected.corners));
        const Vector facing = normalized(portalNormal(*copy));
        EXPECT_NEAR(facing.x, expected.facing.x, 1e-6f);
        EXPECT_NEAR(facing.y, expected.facing.y, 1e-6f);
        EXPECT_NEAR(facing.z, expected.facing.z, 1e-6f);
        // Every polygon of the own leaf lies in front of (or on) the copy.
        for (int i = 0; i < leaf.polygonCount(); ++i) {
            for (const Vertex& vertex : leaf.polygons[i].vertices) {
                // The plane is made from the copy's own normal and first corner. A leaf polygon
                // behind it would mean that the copy faces out of its leaf.
                EXPECT_NE(classifyPoint(vertex.position,
                                        {portalNormal(*copy), copy->vertices[0].position}),
                          Side::Back);
            }
        }
        // The partner in the neighbour runs through the same corners the other way round.
        const Portal* partner = copyTowards(w.leaf(expected.neighbour), expected.leaf);
        ASSERT_NE(partner, nullptr);
        // Both copies come from the same global fragment, so the id links the two sides of an
        // opening.
        EXPECT_EQ(partner->id, copy->id);
        // The match is exact, start vertex included. Room A's ceiling copy starts at (20, 10, -40)
        // and ends at (-80, 10, -40), so the partner in leaf 2 must start at (-80, 10, -40).
        std::vector<Corner> reversed = cornersOf(*partner);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(cornersOf(*copy), reversed);
    }
}

TEST(Portals, CeilingCopyInRoomAFacesDown) {
    const BuiltInWorld w;
    const Portal* copy = copyTowards(w.leaf(1), 2);
    ASSERT_NE(copy, nullptr);
    // Here the order itself is fixed. The first two edges are (0, 0, 80) and (-100, 0, 0); their
    // cross product is (0, -8000, 0), which points down.
    const std::vector<Corner> expected = {
        {20, 10, -40}, {20, 10, 40}, {-80, 10, 40}, {-80, 10, -40}};
    EXPECT_EQ(cornersOf(*copy), expected);
}

// Comparing planes only (any neighbour polygon with the copy wholly behind its plane, or in its
// plane facing the other way) would drop these four of the fourteen: each neighbour has a wall
// or ceiling in the opening's plane beside the opening.
TEST(Portals, PlaneOnlyBlockingWouldDropFourRealOpenings) {
    const BuiltInWorld w;
    std::set<std::pair<int, int>> dropped;
    for (const KeptCopy& kept : keptCopies()) {
        const Portal& copy = *copyTowards(w.leaf(kept.leaf), kept.neighbour);
        EXPECT_FALSE(portalBlocked(copy));
        const BspNode& neighbour = *copy.neighbourLeaf;
        for (int i = 0; i < neighbour.polygonCount(); ++i) {
            // One polygon with the copy behind its plane is enough here, however far to the side
            // of the opening that polygon lies.
            if (portalBehind(copy, neighbour.polygons[i].plane())) {
                dropped.insert({kept.leaf, kept.neighbour});
            }
        }
    }
    // Only one direction of each opening is listed: 2 to 1 would go, but 1 to 2 would stay. The
    // plane test alone would therefore leave openings with a copy on one side only.
    const std::set<std::pair<int, int>> expected = {{2, 1}, {3, 1}, {4, 3}, {7, 6}};
    EXPECT_EQ(dropped, expected);
}

TEST(Portals, ReleasingTheWorldFreesEveryCopyAndFragment) {
    // The sanitiser build reports any leak or double free.
    BuiltInLevel level;
    World world;
    buildWorld(world, level.polygons, LEVEL_POLYGON_COUNT);
    releaseWorld(world);
    // The root node itself survives the release; only what hangs below it is freed.
    EXPECT_EQ(world.root->front, nullptr);
    // Fragment records can still be looked up after the release, but none may hold vertices any
    // more.
    for (int key = 1; key <= world.portals.globalPortalCount; ++key) {
        EXPECT_TRUE(world.portals.globalPortals.find(key)->vertices.empty());
    }
    // A second release must find nothing left to free.
    releaseWorld(world);
}

TEST(Portals, SwappedWorldsTradeTheirTreesLeavesAndPortals) {
    BuiltInWorld built;
    World fresh;
    // These values are read before the swap, because afterwards built.world holds the empty state
    // of the other world.
    const int leaves = built.world.tree.leafCount;
    const int portals = built.world.portals.globalPortalCount;
    const BspNode* root = built.world.root.get();
    const Vector inside(0.0f, -10.0f, -30.0f);
    const int leaf = findLeaf(inside, *built.world.root);
    swapWorlds(built.world, fresh);
    EXPECT_TRUE(fresh.built);
    EXPECT_FALSE(built.world.built);
    // The same root node changes hands instead of being copied, so its address stays the same.
    EXPECT_EQ(fresh.root.get(), root);
    EXPECT_EQ(fresh.tree.leafCount, leaves);
    EXPECT_EQ(built.world.tree.leafCount, 0);
    EXPECT_EQ(fresh.portals.globalPortalCount, portals);
    EXPECT_EQ(built.world.portals.globalPortalCount, 0);
    EXPECT_EQ(built.world.portals.globalPortals.find(1), nullptr);
    ASSERT_NE(findLeafNode(fresh.tree, leaf), nullptr);
    EXPECT_EQ(findLeafNode(fresh.tree, leaf)->id, leaf);
    EXPECT_EQ(findLeaf(inside, *fresh.root), leaf);
    // The sanitiser build reports what the two releases would free twice or not at all.
    releaseWorld(fresh);
    releaseWorld(built.world);
}

// A triangle through p whose face normal points along n.
Polygon planeThrough(Vector p, Vector n) {
    // The helper axis must not be parallel to n, or the first cross product would be zero. The x
    // axis serves unless n lies mostly along x; then the y axis does. n itself must not be zero.
    const Vector helper = std::fabs(n.x) < 0.9f * magnitude(n) ? Vector(1, 0, 0) : Vector(0, 1, 0);
    const Vector t1 = crossProduct(n, helper);
    const Vector t2 = crossProduct(n, t1);
    // t1 × t2 equals n scaled by the squared length of t1, so the winding gives a normal along n.
    // For n = (1, 0, 0), t1 is (0, 0, 1), t2 is (0, -1, 0) and their product is (1, 0, 0).
    return triangle(p, p + t1, p + t2);
}

TEST(MakePortalQuad, SpansTheBoxOnThePlaneWithoutDividingByZero) {
    const Vector sceneMin(-80, -10, -60), sceneMax(170, 40, 160);
    struct Case {
        const char* name;
        Vector normal;
        // The coordinate solved from the plane equation: 0 for x, 1 for y, 2 for z. It is the one
        // with the largest normal component, so the divisor cannot be zero.
        int axis;
    };
    const Case cases[] = {
        {"+x", {1, 0, 0}, 0},
        {"-x", {-2, 0, 0}, 0},
        {"+y", {0, 3, 0}, 1},
        {"-y", {0, -1, 0}, 1},
        {"+z", {0, 0, 1}, 2},
        {"-z", {0, 0, -5}, 2},
        {"tilted", {1, 3, 0.5f}, 1},
        // Ties: x and z tie, so z is solved for; x and y tie with z zero, so x is.
        {"x-z tie", {1, 0, 1}, 2},
        {"x-y tie", {1, 1, 0}, 0},
        {"x-y tie, negative", {-1, 1, 0}, 0},
        {"all tie", {1, 1, 1}, 2},
    };
    // The planes pass through this point inside the box, but corners may still leave the box along
    // the solved axis. For the x-z tie the plane is x + z = 50, which gives z = 130 at x = -80 and
    // z = -120 at x = 170.
    const Vector point(30, 5, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Polygon splitter = planeThrough(point, c.normal);
        Portal portal;
        makePortalQuad(splitter.plane(), portal, sceneMin, sceneMax);
        ASSERT_EQ(portal.vertexCount(), 4);
        const Vector unit = normalized(splitter.faceNormal());
        for (int i = 0; i < 4; ++i) {
            const Vector& p = portal.vertices[i].position;
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            // The distance from the plane, measured along its unit normal; the tolerance allows
            // for float rounding at coordinates in the hundreds.
            EXPECT_NEAR(dotProduct(p - point, unit), 0.0f, 1e-3f) << i;
        }
        // The quad's own normal points along the solved axis and sits in vertices 0..2.
        const Vector n = portalNormal(portal);
        const float along[3] = {n.x, n.y, n.z};
        // Positive even where the splitter's normal is negative: the quad's facing depends on the
        // axis alone, not on which way the splitter looks.
        EXPECT_GT(along[c.axis], 0.0f);
        EXPECT_EQ(portal.vertices[2].normal.x, n.x);
        EXPECT_EQ(portal.vertices[3].normal.x, 0.0f);
    }
}

TEST(MakePortalQuad, YDominantCornerOrder) {
    Portal portal;
    // The plane y = 10 lies above the box, whose y ends at 5, yet the corners keep y = 10: the
    // solved coordinate is not clamped. The order still faces +y although the splitter faces -y.
    makePortalQuad(planeThrough({0, 10, 0}, {0, -1, 0}).plane(), portal, {-1, -2, -3}, {4, 5, 6});
    const std::vector<Corner> expected = {{-1, 10, 6}, {4, 10, 6}, {4, 10, -3}, {-1, 10, -3}};
    EXPECT_EQ(cornersOf(portal), expected);
}

TEST(SplitPortal, CutsAConvexPolygonLikeSplitPolygon) {
    // A square in z = 0 facing +z, cut by x = 1 (facing +x).
    OwnedPortal square({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    const Polygon splitter = planeThrough({1, 0, 0}, {1, 0, 0});
    Portal front, back;
    ASSERT_EQ(splitPortal(square.portal, splitter.plane(), front, back), ClipResult::Spanning);
    // Walk from the last vertex: (0,2)→(0,0) behind; (0,0)→(2,0) crosses at (1,0); …
    const std::vector<Corner> expectedFront = {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 2, 0}};
    // The walk goes on: (2,0) and (2,2) go to the front, the edge to (0,2) crosses at (1,2), and
    // (0,2) goes to the back. Both crossings enter both pieces, so the pieces share the cut edge.
    const std::vector<Corner> expectedBack = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    EXPECT_EQ(cornersOf(front), expectedFront);
    EXPECT_EQ(cornersOf(back), expectedBack);
    EXPECT_EQ(front.vertices[0].normal.x, 0.0f);
    // The portal itself is unchanged.
    EXPECT_EQ(square.portal.vertexCount(), 4);
    EXPECT_EQ(square.portal.vertices[1].position.x, 2.0f);
}

// Runs three functions on the same plane and portal, because they answer differently when the
// portal is cut by the plane or lies in it.
TEST(SplitPortal, ClassificationTable) {
    OwnedPortal upSquare({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
    // The same square with its corners in the opposite order, so it faces -z.
    OwnedPortal downSquare({{0, 2, 0}, {2, 2, 0}, {2, 0, 0}, {0, 0, 0}});
    struct Case {
        const char* name;
        const Portal* portal;
        Vector point, normal;
        ClipResult split;
        // classifyPortal has no answer of its own for a cut portal: the "across" case comes out as
        // AllFront. Code that must notice a crossing has to ask splitPortal. In the plane it is
        // the other way round: this says Coplanar, while splitPortal picks a side by the facing.
        PortalSide classified;
        // True when the portal is wholly behind the plane, touching allowed, or lies in it facing
        // the other way.
        bool behind;
    };
    const Case cases[] = {
        {"in front",
         &upSquare.portal,
         {0, 0, -1},
         {0, 0, 1},
         ClipResult::AllFront,
         PortalSide::AllFront,
         false},
        {"behind",
         &upSquare.portal,
         {0, 0, 1},
         {0, 0, 1},
         ClipResult::AllBack,
         PortalSide::AllBack,
         true},
        {"touching from behind",
         &upSquare.portal,
         {2, 0, 0},
         {1, 0, 0},
         ClipResult::AllBack,
         PortalSide::AllBack,
         true},
        {"touching from the front",
         &upSquare.portal,
         {0, 0, 0},
         {1, 0, 0},
         ClipResult::AllFront,
         PortalSide::AllFront,
         false},
        {"across",
         &upSquare.portal,
         {1, 0, 0},
         {1, 0, 0},
         ClipResult::Spanning,
         PortalSide::AllFront,
         false},
        {"in the plane, same facing",
         &upSquare.portal,
         {5, 5, 0},
         {0, 0, 3},
         ClipResult::AllFront,
         PortalSide::Coplanar,
         false},
        {"in the plane, opposite facing",
         &downSquare.portal,
         {5, 5, 0},
         {0, 0, 3},
         ClipResult::AllBack,
         PortalSide::Coplanar,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The length of the normal does not matter, only its direction, so (0, 0, 3) serves as
        // well as a unit vector.
        const Plane plane = planeThrough(c.point, c.normal).plane();
        Portal front, back;
        EXPECT_EQ(splitPortal(*c.portal, plane, front, back), c.split);
        EXPECT_EQ(classifyPortal(*c.portal, plane), c.classified);
        EXPECT_EQ(portalBehind(*c.portal, plane), c.behind);
    }
}

TEST(SplitPortal, APieceThatWouldOutgrowTheScratchListsIsNotCut) {
    // A regular polygon of MAX_PORTAL_VERTICES corners with one corner cut off: the front piece
    // would need MAX_PORTAL_VERTICES + 1 vertices, so the polygon is kept whole in front.
    std::vector<Vector> corners;
    for (int i = 0; i < MAX_PORTAL_VERTICES; ++i) {
        // For i = 0 the angle is zero and the corner is exactly (100, 0, 0), which is why the last
        // check can compare without a tolerance.
        const double angle = 2.0 * 3.141592653589793 * i / MAX_PORTAL_VERTICES;
        corners.emplace_back(float(100 * std::cos(angle)), float(100 * std::sin(angle)), 0.0f);
    }
    OwnedPortal polygon(corners);
    // Only corner 0, at (100, 0, 0), lies beyond x = 99.9 (its neighbours are at x = 99.8);
    // front is the side towards −x.
    const Polygon splitter = planeThrough({99.9f, 0, 0}, {-1, 0, 0});
    Portal front, back;
    // In front would be all corners but one, plus two crossings: MAX_PORTAL_VERTICES - 1 + 2. The
    // back piece would be a mere triangle. AllFront can therefore also mean a portal that does
    // reach across the plane but was left whole.
    EXPECT_EQ(splitPortal(polygon.portal, splitter.plane(), front, back), ClipResult::AllFront);
    EXPECT_TRUE(front.vertices.empty());
    EXPECT_TRUE(back.vertices.empty());
    EXPECT_EQ(front.vertexCount(), 0);
    EXPECT_EQ(back.vertexCount(), 0);
    // The polygon itself is unchanged.
    EXPECT_EQ(polygon.portal.vertexCount(), MAX_PORTAL_VERTICES);
    EXPECT_EQ(polygon.portal.vertices[0].position.x, 100.0f);
}

TEST(Portal, CloneOwnsItsVerticesAndReverseTurnsTheWholeOrder) {
    OwnedPortal pentagon({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}});
    pentagon.portal.id = 9;
    pentagon.portal.planeNode = 4;
    // The clone is a separate heap object that the caller owns; this test deletes it at the end.
    Portal* clone = clonePortal(pentagon.portal);
    EXPECT_NE(clone->vertices.data(), pentagon.portal.vertices.data());
    EXPECT_EQ(clone->id, 9);
    EXPECT_EQ(clone->planeNode, 4);
    EXPECT_EQ(cornersOf(*clone), cornersOf(pentagon.portal));

    reversePortal(*clone);
    // With five corners the middle one, (2, 1, 0), keeps its place while the outer pairs change
    // over.
    const std::vector<Corner> reversed = {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(cornersOf(*clone), reversed);
    // The new first edges are (1, 1, 0) and (1, -1, 0), whose cross product has z = -2; before the
    // reversal it was +1.
    EXPECT_LT(portalNormal(*clone).z, 0.0f);
    // The original is untouched.
    EXPECT_EQ(pentagon.portal.vertices[0].position.x, 0.0f);
    EXPECT_EQ(pentagon.portal.vertices[4].position.y, 1.0f);
    delete clone;
}

// Two triangles making the rectangle x0..x1, y0..y1 in z = 0, facing +z or −z.
std::vector<Polygon> rectangle(float x0, float y0, float x1, float y1, bool facingUp) {
    // The corners run counter-clockwise seen from +z. Both windings split the rectangle along the
    // diagonal a to c, so covering an opening with it takes two polygons together, never one.
    const Vector a(x0, y0, 0), b(x1, y0, 0), c(x1, y1, 0), d(x0, y1, 0);
    if (facingUp) {
        return {triangle(a, b, c), triangle(a, c, d)};
    }
    return {triangle(a, d, c), triangle(a, c, b)};
}

TEST(PortalBlocked, OnlyPolygonsThatReallyCoverTheOpeningBlockIt) {
    // The copy: the square 0..10 in z = 0, facing +z (into its own leaf above).
    OwnedPortal copy({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    struct Case {
        const char* name;
        std::vector<Polygon> neighbour;
        // The answer expected from portalBlocked, which weighs the neighbour's polygons together.
        bool blocked;
        // Whether portalBehind holds for at least one neighbour polygon. Rows where this is true
        // and blocked is false are the real openings that a plane test would lose.
        bool planeOnly;
    };
    auto join = [](std::vector<Polygon> a, const std::vector<Polygon>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The four walls around the hole leave the square from 2 to 8 in x and y open, 36 of the
    // opening's 100 units of area, so it is not blocked. Covering matters only for polygons in the
    // copy's plane: in the z = 5 case a tiny triangle blocks, because the whole copy lies behind
    // it.
    const Case cases[] = {
        {"a wall covering it", rectangle(-5, -5, 15, 15, false), true, true},
        {"a wall of exactly its size", rectangle(0, 0, 10, 10, false), true, true},
        {"two walls covering it together",
         join(rectangle(-1, -1, 5, 11, false), rectangle(5, -1, 11, 11, false)), true, true},
        {"a wall beside it", rectangle(20, 0, 30, 10, false), false, true},
        {"a wall over half of it", rectangle(0, 0, 5, 10, false), false, true},
        {"walls around a hole",
         join(join(rectangle(-5, -5, 15, 2, false), rectangle(-5, 8, 15, 15, false)),
              join(rectangle(-5, 2, 2, 8, false), rectangle(8, 2, 15, 8, false))),
         false, true},
        {"a wall facing the same way", rectangle(-5, -5, 15, 15, true), false, false},
        {"a plane with the copy wholly behind it",
         {triangle({0, 0, 5}, {1, 0, 5}, {0, 1, 5})},
         true,
         true},
        {"a plane with the copy in front",
         {triangle({0, 0, -5}, {1, 0, -5}, {0, 1, -5})},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BspNode neighbour;
        neighbour.isLeaf = 1;
        neighbour.polygons = c.neighbour;
        // portalBlocked gets the neighbour's polygons through this pointer. The node lives for one
        // pass of the loop, so every case must set the pointer again before the call.
        copy.portal.neighbourLeaf = &neighbour;
        EXPECT_EQ(portalBlocked(copy.portal), c.blocked);
        bool planeOnly = false;
        for (const Polygon& polygon : c.neighbour) {
            planeOnly = planeOnly || portalBehind(copy.portal, polygon.plane());
        }
        EXPECT_EQ(planeOnly, c.planeOnly);
    }
}

} // namespace
