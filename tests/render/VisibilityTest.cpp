#include "render/Visibility.h"

#include "RenderScene.h"
#include "render/Frustum.h"
#include "support/GlTest.h"
#include "world/Classify.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <vector>

namespace {

// A portal record owning its corners, for splitPortal.
struct OwnedPortal {
    Portal portal;

    explicit OwnedPortal(const std::vector<Vector>& corners) {
        portal.vertices.assign(int(corners.size()), Vertex{});
        for (size_t i = 0; i < corners.size(); ++i) {
            portal.vertices[i].position = corners[i];
            portal.vertices[i].normal = {0, 0, 7};
            portal.vertices[i].u = 0.25f;
            portal.vertices[i].v = 0.75f;
        }
    }
    OwnedPortal(const OwnedPortal&) = delete;
};

// The pieces splitPortal hands out, released with them.
struct Pieces {
    Portal front;
    Portal back;
};

const std::vector<Vector> UNIT_SQUARE = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};

TEST(SegmentPlane, MeetsThePlaneOnTheLineThroughBothPoints) {
    const Vector mid = intersectPlane({0, 0, 0}, {4, 0, 0}, {{2, 0, 0}, {2, 5, 5}});
    EXPECT_FLOAT_EQ(mid.x, 2.0f);
    // t is not limited to the segment.
    const Vector beyond = intersectPlane({0, 0, 0}, {1, 1, 0}, {{1, 0, 0}, {3, 0, 0}});
    EXPECT_FLOAT_EQ(beyond.x, 3.0f);
    EXPECT_FLOAT_EQ(beyond.y, 3.0f);
    // Parallel: the start point.
    const Vector parallel = intersectPlane({1, 2, 3}, {1, 5, 3}, {{1, 0, 0}, {7, 0, 0}});
    EXPECT_FLOAT_EQ(parallel.x, 1.0f);
    EXPECT_FLOAT_EQ(parallel.y, 2.0f);
    EXPECT_FLOAT_EQ(parallel.z, 3.0f);
}

TEST(PortalCut, SpanningSquareIsCutIntoTwoPieces) {
    OwnedPortal square(UNIT_SQUARE);
    Pieces pieces;
    ASSERT_EQ(splitPortal(square.portal, {{1, 0, 0}, {0.5f, 0, 0}}, pieces.front, pieces.back),
              ClipResult::Spanning);
    ASSERT_EQ(pieces.front.vertexCount(), 4);
    ASSERT_EQ(pieces.back.vertexCount(), 4);
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const Vertex& vertex = pieces.front.vertices[i];
        EXPECT_GE(vertex.position.x, 0.5f - 1e-6f);
        EXPECT_LE(pieces.back.vertices[i].position.x, 0.5f + 1e-6f);
        if (vertex.position.x == 0.5f) {
            // A crossing vertex is a default vertex with only its position set.
            ++crossings;
            EXPECT_EQ(vertex.normal.z, 0.0f);
            EXPECT_EQ(vertex.u, 0.0f);
            EXPECT_EQ(vertex.v, 0.0f);
        } else {
            // The polygon's own vertices are copied whole.
            EXPECT_EQ(vertex.normal.z, 7.0f);
            EXPECT_EQ(vertex.u, 0.25f);
        }
    }
    EXPECT_EQ(crossings, 2);
    // Both pieces keep the polygon's turning sense.
    EXPECT_GT(portalNormal(pieces.front).z, 0.0f);
    EXPECT_GT(portalNormal(pieces.back).z, 0.0f);
    // The polygon itself is read only.
    EXPECT_EQ(square.portal.vertices[1].position.x, 1.0f);
}

TEST(PortalCut, WholeSidesWriteNothing) {
    struct Case {
        const char* what;
        Vector normal;
        Vector point;
        ClipResult expected;
    };
    const Case cases[] = {
        {"wholly in front", {1, 0, 0}, {-2, 0, 0}, ClipResult::AllFront},
        {"wholly behind", {1, 0, 0}, {2, 0, 0}, ClipResult::AllBack},
        {"touching from the front: two vertices on the plane",
         {1, 0, 0},
         {-1, 0, 0},
         ClipResult::AllFront},
        {"touching from behind", {1, 0, 0}, {1, 0, 0}, ClipResult::AllBack},
        {"one corner on the plane, the rest in front",
         {1, 1, 0},
         {-1, -1, 0},
         ClipResult::AllFront},
        {"in the plane, facing the same way", {0, 0, 3}, {5, 5, 0}, ClipResult::AllFront},
        {"in the plane, facing the other way", {0, 0, -3}, {5, 5, 0}, ClipResult::AllBack},
    };
    for (const Case& c : cases) {
        OwnedPortal square(UNIT_SQUARE);
        Pieces pieces;
        EXPECT_EQ(splitPortal(square.portal, {c.normal, c.point}, pieces.front, pieces.back),
                  c.expected)
            << c.what;
        EXPECT_TRUE(pieces.front.vertices.empty()) << c.what;
        EXPECT_TRUE(pieces.back.vertices.empty()) << c.what;
        EXPECT_EQ(pieces.front.vertexCount(), 0) << c.what;
    }
}

TEST(PortalCut, VerticesOnThePlaneGoToBothPieces) {
    // A diamond cut through two opposite corners.
    OwnedPortal diamond({{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}});
    Pieces pieces;
    ASSERT_EQ(splitPortal(diamond.portal, {{1, 0, 0}, {0, 0, 0}}, pieces.front, pieces.back),
              ClipResult::Spanning);
    EXPECT_EQ(pieces.front.vertexCount(), 3);
    EXPECT_EQ(pieces.back.vertexCount(), 3);
}

TEST(PortalCut, APieceTooBigForTheScratchListsIsNotCut) {
    // A convex polygon of MAX_PORTAL_VERTICES corners, cut close to one corner: the far piece
    // would need two more vertices than the lists hold.
    std::vector<Vector> circle;
    for (int i = 0; i < MAX_PORTAL_VERTICES; ++i) {
        const float angle = 2.0f * 3.14159265f * float(i) / MAX_PORTAL_VERTICES;
        circle.push_back({std::cos(angle), std::sin(angle), 0});
    }
    OwnedPortal polygon(circle);
    Pieces pieces;
    EXPECT_EQ(splitPortal(polygon.portal, {{-1, 0, 0}, {0.999f, 0, 0}}, pieces.front, pieces.back),
              ClipResult::AllFront);
    EXPECT_TRUE(pieces.front.vertices.empty());
    EXPECT_TRUE(pieces.back.vertices.empty());

    // Cut through the middle both pieces fit.
    Pieces halves;
    EXPECT_EQ(splitPortal(polygon.portal, {{1, 0, 0}, {0.01f, 0, 0}}, halves.front, halves.back),
              ClipResult::Spanning);
    EXPECT_LE(halves.front.vertexCount(), MAX_PORTAL_VERTICES);
    EXPECT_LE(halves.back.vertexCount(), MAX_PORTAL_VERTICES);
}

// Leaves made by hand, joined by portals given as corner lists. The camera of these tests sits
// at the origin looking along −z through a square window.
class HandLevel : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        resizeView(256, 256);
        camera = cameraAt({0, 0, 0}, 0);
        camera.applyView();
        updateFrustum(frustum);
    }

    void TearDown() override { GlTest::TearDown(); }

    void addLeaves(int count) {
        for (int i = 0; i < count; ++i) {
            leaves.push_back(std::make_unique<BspNode>());
            BspNode& leaf = *leaves.back();
            leaf.isLeaf = 1;
            leaf.id = ++tree.leafCount;
            tree.leafList.insert(new NodeRef{leaf.id, &leaf});
        }
    }

    BspNode& leaf(int id) { return *leaves[id - 1]; }

    void addPortal(int from, int to, const std::vector<Vector>& corners) {
        auto* portal = new Portal;
        portal->key = ++leaf(from).portalCount;
        portal->ownerLeaf = &leaf(from);
        portal->neighbourLeaf = &leaf(to);
        portal->vertices.assign(int(corners.size()), Vertex{});
        for (size_t i = 0; i < corners.size(); ++i) {
            portal->vertices[i].position = corners[i];
        }
        leaf(from).portals.insert(portal);
    }

    // The leaves marked, which the walk's own list of them must name ascending and each once.
    std::set<int> walkFrom(int leafId) {
        std::vector<int> listed{-1};
        markVisibleLeaves(tree, leafId, camera, frustum, &listed);
        std::set<int> visible;
        for (auto& node : leaves) {
            if (node->visible) {
                visible.insert(node->id);
            }
            node->visible = 0;
        }
        EXPECT_EQ(listed, std::vector<int>(visible.begin(), visible.end()));
        return visible;
    }

    BspTree tree;
    std::vector<std::unique_ptr<BspNode>> leaves;
    Camera camera;
    Frustum frustum;
};

// A rectangle facing the camera (counter-clockwise as it sees it) at depth z.
std::vector<Vector> facing(float x0, float x1, float y0, float y1, float z) {
    return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
}

TEST_F(HandLevel, ALeafWithoutPortalsMarksOnlyItself) {
    addLeaves(2);
    EXPECT_EQ(walkFrom(1), (std::set<int>{1}));
}

TEST_F(HandLevel, APortalInViewIsFollowed) {
    addLeaves(2);
    addPortal(1, 2, facing(-1, 1, -1, 1, -10));
    EXPECT_EQ(walkFrom(1), (std::set<int>{1, 2}));
}

TEST_F(HandLevel, APortalOutsideAnyOneFrustumPlaneIsNotFollowed) {
    // At 10 ahead the window reaches 4.14 to each side; the far plane is 500 ahead.
    const std::vector<Vector> outside[] = {
        facing(5, 6, -1, 1, -10),   facing(-6, -5, -1, 1, -10), facing(-1, 1, 5, 6, -10),
        facing(-1, 1, -6, -5, -10), facing(-1, 1, -1, 1, -501), facing(-1, 1, -1, 1, 10),
    };
    for (const auto& corners : outside) {
        addLeaves(2);
        addPortal(int(leaves.size()) - 1, int(leaves.size()), corners);
        EXPECT_EQ(walkFrom(int(leaves.size()) - 1), (std::set<int>{int(leaves.size()) - 1}));
    }
}

TEST_F(HandLevel, OnlyTheClippedPartOfAPortalIsLookedThrough) {
    addLeaves(4);
    // Straddles the left plane: only x > −4.14 of it is in view.
    addPortal(1, 2, facing(-10, 2, -1, 1, -10));
    // Seen through the portal's outer part only (at 20 ahead the view reaches −8.28).
    addPortal(2, 3, facing(-9, -8.5f, -1, 1, -20));
    // Seen through its inner part.
    addPortal(2, 4, facing(-3, -2, -1, 1, -20));
    EXPECT_EQ(walkFrom(1), (std::set<int>{1, 2, 4}));
}

TEST_F(HandLevel, TheNearPlaneIsNeverUsed) {
    addLeaves(3);
    // Both lie nearer than the near plane at 0.8.
    addPortal(1, 2, facing(-0.1f, 0.1f, -0.1f, 0.1f, -0.5f));
    addPortal(2, 3, facing(-0.1f, 0.1f, -0.1f, 0.1f, -0.7f));
    EXPECT_EQ(walkFrom(1), (std::set<int>{1, 2, 3}));
}

TEST_F(HandLevel, TheWalkNeverTurnsStraightBack) {
    addLeaves(3);
    addPortal(1, 2, facing(-1, 1, -1, 1, -10));
    // A portal of leaf 2 back into leaf 1, in view of the window: without the skip the walk
    // would go 1, 2, 1, 2… through the same window for ever.
    addPortal(2, 1, facing(-1, 1, -1, 1, -20));
    addPortal(2, 3, facing(-0.5f, 0.5f, -0.5f, 0.5f, -30));
    EXPECT_EQ(walkFrom(1), (std::set<int>{1, 2, 3}));
}

TEST_F(HandLevel, CyclesOfPortalsEnd) {
    // 1 → 2 → 3 → 1 → … each portal seen through the one before: a window that never narrows.
    addLeaves(4);
    addPortal(1, 2, facing(-1, 1, -1, 1, -10));
    addPortal(2, 3, facing(-1, 1, -1, 1, -20));
    addPortal(3, 1, facing(-1, 1, -1, 1, -30));
    // A leaf reached through the third leaf of the cycle is still found.
    addPortal(3, 4, facing(-0.2f, 0.2f, -0.2f, 0.2f, -40));
    EXPECT_EQ(walkFrom(1), (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(walkFrom(2), (std::set<int>{1, 2, 3, 4}));
}

TEST_F(HandLevel, AChainLongerThanTheDepthLimitGoesOnInTheFlood) {
    // A corridor of doors one behind the other, each seen through the one before: the chain
    // through them is longer than the stack allows, and the leaves past its end are seen all
    // the same.
    const int count = MAX_WALK_DEPTH + 6;
    addLeaves(count);
    for (int id = 1; id < count; ++id) {
        addPortal(id, id + 1, facing(-1, 1, -1, 1, -2.0f * float(id)));
    }
    std::set<int> all;
    for (int id = 1; id <= count; ++id) {
        all.insert(id);
    }
    EXPECT_EQ(walkFrom(1), all);
}

TEST_F(HandLevel, AnUnknownCurrentLeafMarksNothing) {
    addLeaves(1);
    EXPECT_TRUE(walkFrom(9).empty());
}

// A level of boxes of open space, one leaf each: where two boxes share part of a face there is
// a portal each way, and the rest of every face is wall. The id picture draws every wall in its
// leaf's colour with the depth test on; every leaf whose colour shows must be marked.
class BoxLevel : public HandLevel {
protected:
    struct Box {
        Vector min;
        Vector max;
    };

    static float& along(Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
    static float along(const Vector& v, int axis) {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    }

    // The boxes' leaves get the next ids, the first box's returned.
    int addBoxes(const std::vector<Box>& boxes) {
        const int first = int(leaves.size()) + 1;
        addLeaves(int(boxes.size()));
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (int axis = 0; axis < 3; ++axis) {
                addFace(boxes, i, first, axis, false);
                addFace(boxes, i, first, axis, true);
            }
        }
        return first;
    }

    // One face of box i: its portals into the boxes beyond and its walls, the face cut along
    // the portals' edges into cells.
    void addFace(const std::vector<Box>& boxes, size_t i, int first, int axis, bool atMax) {
        const int u = (axis + 1) % 3;
        const int v = (axis + 2) % 3;
        const Box& box = boxes[i];
        const float at = along(atMax ? box.max : box.min, axis);
        struct Opening {
            float u0, u1, v0, v1;
        };
        std::vector<Opening> openings;
        std::vector<float> us = {along(box.min, u), along(box.max, u)};
        std::vector<float> vs = {along(box.min, v), along(box.max, v)};
        // The corners in the face's u, v, wound counter-clockwise as the box's inside sees it.
        const auto corners = [&](float u0, float u1, float v0, float v1) {
            std::vector<Vector> loop(4);
            const float cu[4] = {u0, u1, u1, u0};
            const float cv[4] = {v0, v0, v1, v1};
            for (int k = 0; k < 4; ++k) {
                along(loop[size_t(k)], axis) = at;
                along(loop[size_t(k)], u) = cu[k];
                along(loop[size_t(k)], v) = cv[k];
            }
            if (atMax) {
                std::reverse(loop.begin(), loop.end());
            }
            return loop;
        };
        for (size_t j = 0; j < boxes.size(); ++j) {
            const Box& other = boxes[j];
            if (j == i || along(atMax ? other.min : other.max, axis) != at) {
                continue;
            }
            const Opening opening{std::max(along(box.min, u), along(other.min, u)),
                                  std::min(along(box.max, u), along(other.max, u)),
                                  std::max(along(box.min, v), along(other.min, v)),
                                  std::min(along(box.max, v), along(other.max, v))};
            if (opening.u0 >= opening.u1 || opening.v0 >= opening.v1) {
                continue;
            }
            openings.push_back(opening);
            us.insert(us.end(), {opening.u0, opening.u1});
            vs.insert(vs.end(), {opening.v0, opening.v1});
            addPortal(first + int(i), first + int(j),
                      corners(opening.u0, opening.u1, opening.v0, opening.v1));
        }
        std::sort(us.begin(), us.end());
        std::sort(vs.begin(), vs.end());
        for (size_t a = 0; a + 1 < us.size(); ++a) {
            for (size_t b = 0; b + 1 < vs.size(); ++b) {
                const float cu = 0.5f * (us[a] + us[a + 1]);
                const float cv = 0.5f * (vs[b] + vs[b + 1]);
                const bool open = std::any_of(openings.begin(), openings.end(), [&](const auto& o) {
                    return cu > o.u0 && cu < o.u1 && cv > o.v0 && cv < o.v1;
                });
                if (us[a] < us[a + 1] && vs[b] < vs[b + 1] && !open) {
                    walls.push_back({first + int(i), corners(us[a], us[a + 1], vs[b], vs[b + 1])});
                }
            }
        }
    }

    // Leaf id → pixels of it in the id picture.
    std::map<int, int> seenLeaves(const Camera& view) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_CULL_FACE);
        flatColourState();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glPushMatrix();
        Camera applied = view;
        applied.applyView();
        for (const Wall& wall : walls) {
            // A wall in a plane through the eye covers no area, but the rasteriser may still
            // light a pixel of it, with a depth from a triangle of no area that any wall in
            // front can lose to.
            if (std::fabs(dotProduct(view.position - wall.corners[0],
                                     loopNormal(std::span<const Vector>(wall.corners)))) < 1e-6f) {
                continue;
            }
            glColor3ub(GLubyte(wall.leaf & 255), GLubyte(wall.leaf >> 8), 255);
            glBegin(GL_POLYGON);
            for (const Vector& corner : wall.corners) {
                glVertex3f(corner.x, corner.y, corner.z);
            }
            glEnd();
        }
        glPopMatrix();
        glFinish();
        glPopAttrib();
        return leafPixelCounts(gl.pixels());
    }

    std::set<int> walkFrom(int leafId, const Camera& view) {
        glPushMatrix();
        Camera applied = view;
        applied.applyView();
        updateFrustum(frustum);
        glPopMatrix();
        camera = view;
        return HandLevel::walkFrom(leafId);
    }

    struct Wall {
        int leaf;
        std::vector<Vector> corners;
    };
    std::vector<Wall> walls;
};

TEST_F(BoxLevel, PortalsSeenEdgeOnFromEitherSideAreFollowed) {
    // Room 1 opens through its far wall (z = −2) onto leaf 2, a space over a ledge; past the
    // ledge (z < −6) leaf 2's floor, at y = 0, is two portals down into leaf 3 and leaf 4 beyond
    // it. The opening is the whole upper half of the wall, or a slot 0.15 wide and 0.3 high on
    // the ledge, through which the floor portals show only in a sliver. Upside down (mirror −1)
    // the ledge hangs from the ceiling. The camera stands in room 1 a little back from the wall
    // and at or beside the plane of the floor portals, above or below it, looking along it,
    // slightly up or down, turned and rolled.
    struct Layout {
        const char* name;
        float width;
        float height;
        float mirror;
        // Slabs the room's part between the camera and the wall is cut into, one leaf each:
        // enough of them make the chain to the opening longer than the stack allows, and the
        // flood goes on past it.
        int slabs;
    };
    const int past = MAX_WALK_DEPTH + 1;
    const Layout layouts[] = {
        {"wide opening", 16.0f, 4.0f, 1.0f, 0},
        {"wide opening, upside down", 16.0f, 4.0f, -1.0f, 0},
        {"slot", 0.15f, 0.3f, 1.0f, 0},
        {"slot, upside down", 0.15f, 0.3f, -1.0f, 0},
        {"wide opening, past a long chain", 16.0f, 4.0f, 1.0f, past},
        {"slot, past a long chain", 0.15f, 0.3f, 1.0f, past},
        {"slot, upside down, past a long chain", 0.15f, 0.3f, -1.0f, past},
    };
    // The room, holding the camera 0.5 inside its near end when it is cut into slabs, first.
    const auto boxes = [](const Layout& layout, float back) {
        const float m = layout.mirror;
        const auto box = [&](float x0, float y0, float z0, float x1, float y1, float z1) {
            return Box{{x0, std::min(y0 * m, y1 * m), z0}, {x1, std::max(y0 * m, y1 * m), z1}};
        };
        const float half = 0.5f * layout.width;
        const float roomStart = layout.slabs > 0 ? -2.5f + back : -2.0f;
        std::vector<Box> result{box(-8, -4, roomStart, 8, 4, 6),
                                box(-half, 0, -40, half, layout.height, -2),
                                box(-8, -4, -10, 8, 0, -6), box(-8, -4, -40, 8, 0, -10)};
        const float thickness = (roomStart + 2.0f) / float(std::max(layout.slabs, 1));
        // The last slab ends exactly on the wall, so that it shares the opening.
        const auto slabEnd = [&](int i) {
            return i == layout.slabs ? -2.0f : roomStart - float(i) * thickness;
        };
        for (int i = 0; i < layout.slabs; ++i) {
            result.push_back(box(-8, -4, slabEnd(i + 1), 8, 4, slabEnd(i)));
        }
        return result;
    };
    struct View {
        float yaw;
        float pitch;
        float roll;
    };
    const View views[] = {{0, 0, 0},    {0, 4, 0},    {0, -4, 0},   {30, 0, 0},
                          {30, -4, 40}, {-50, 4, 75}, {0, -4, -60}, {0, 0, 90}};
    int shown = 0;
    for (const Layout& layout : layouts) {
        for (const float height : {1.0f, 0.37f, 0.01f, 0.0f, -0.01f, -0.37f, -1.0f}) {
            for (const float back : {1.05f, 3.0f}) {
                // Each case's boxes are leaves of their own, and only they are in its picture.
                walls.clear();
                const int room = addBoxes(boxes(layout, back));
                for (const View& view : views) {
                    Camera camera = cameraAt({0, height * layout.mirror, -2 + back}, view.yaw,
                                             view.pitch * layout.mirror);
                    Quaternion roll;
                    roll.fromEuler(0.0f, 0.0f, view.roll * degToRad);
                    camera.orientation.preMultiply(roll);
                    const std::map<int, int> seen = seenLeaves(camera);
                    const std::set<int> walked = walkFrom(room, camera);
                    for (const auto& [id, pixels] : seen) {
                        shown += id == room + 2 || id == room + 3;
                        EXPECT_TRUE(walked.count(id))
                            << "leaf " << id - room + 1 << " shows in " << pixels
                            << " pixels but is not marked; " << layout.name << ", eye " << height
                            << " above the floor portals' plane and " << back
                            << " from the wall, yaw " << view.yaw << ", pitch " << view.pitch
                            << ", roll " << view.roll;
                    }
                }
            }
        }
    }
    // The cases do look through the floor portals.
    EXPECT_GT(shown, 0);
}

// The built-in level: two rooms (A west, D north-east), the corridor B between them and the
// passage C from the corridor to room D. Leaves: 1 room A below its ceiling, 2 the roof space
// over room A, 3 the corridor, 4 and 7 the two halves of the passage, 5 room A's northern strip,
// 6 room D.
class LevelVisibility : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        setupGL();
        resizeView(256, 256);
    }

    // The leaves marked; the walk's list of them names each leaf it marked, ascending and once,
    // and leaves the flags that were already set to the flags.
    std::set<int> visibleFrom(const Camera& camera) {
        Camera view = camera;
        view.applyView();
        Frustum frustum;
        updateFrustum(frustum);
        const int currentLeaf = findLeaf(camera.position, *level.world.root);
        std::set<int> before;
        for (int id = 1; id <= level.world.tree.leafCount; ++id) {
            if (level.leaf(id).visible) {
                before.insert(id);
            }
        }
        std::vector<int> listed;
        markVisibleLeaves(level.world.tree, currentLeaf, camera, frustum, &listed);
        const std::set<int> visible = level.takeVisible();
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
        EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
        std::set<int> named(listed.begin(), listed.end());
        named.insert(before.begin(), before.end());
        EXPECT_EQ(named, visible);
        return visible;
    }

    LevelWorld level;
};

TEST_F(LevelVisibility, TheCameraHelperLooksWhereItSays) {
    const Vector east = viewDirection(cameraAt({0, 0, 0}, 90));
    EXPECT_NEAR(east.x, 1.0f, 1e-5f);
    const Vector up = viewDirection(cameraAt({0, 0, 0}, 0, 30));
    EXPECT_NEAR(up.y, 0.5f, 1e-5f);
    EXPECT_NEAR(up.z, -std::sqrt(0.75f), 1e-5f);
}

TEST_F(LevelVisibility, LeavesSeenFromFixedPoses) {
    struct Pose {
        const char* where;
        Vector position;
        float yaw;
        float pitch;
        std::set<int> visible;
    };
    const Pose poses[] = {
        // The corridor door is too far to the side; the ceiling opening is in view; the northern
        // strip behind.
        {"room A looking south", {-30, 0, 0}, 0, 0, {1, 2}},
        {"room A looking up into the roof", {-30, 0, 0}, 0, 60, {1, 2}},
        {"room A looking north", {-30, 0, 0}, 180, 0, {1, 2, 5}},
        // Through the door into room A, its roof space and, past room A's middle, its north.
        {"corridor looking west", {60, 0, 0}, -90, 0, {1, 2, 3, 5}},
        // The door straddles the window: room A's northern strip lies beyond its cut-off part.
        {"corridor looking west, south of the middle", {60, 0, -20}, -90, 0, {1, 2, 3}},
        // The passage door is 45° off to the left, outside the square window.
        {"corridor looking east", {60, 0, 0}, 90, 0, {3}},
        {"corridor looking at the passage", {110, 0, 0}, 180, 0, {3, 4, 6, 7}},
        {"passage looking south into the corridor", {110, 0, 50}, 0, 0, {3, 4}},
        {"passage looking north into room D", {110, 0, 70}, 180, 0, {6, 7}},
        {"passage looking south through both halves", {110, 0, 70}, 0, 0, {3, 4, 7}},
        {"room D looking south down the passage", {110, 0, 120}, 0, 0, {3, 4, 6, 7}},
        {"room D looking east", {110, 0, 120}, 90, 0, {6}},
        // Through the gable opening and down the corridor to the passage door.
        {"roof space looking east down the corridor", {-30, 20, 0}, 90, 0, {1, 2, 3, 4}},
    };
    for (const Pose& pose : poses) {
        EXPECT_EQ(visibleFrom(cameraAt(pose.position, pose.yaw, pose.pitch)), pose.visible)
            << pose.where;
    }
}

TEST_F(LevelVisibility, ACameraInADoorwaySeesThroughIt) {
    // On the door's plane and just either side of it, looking through it both ways: the leaf
    // beyond fills most of the picture.
    for (const float x : {19.0f, 19.5f, 19.99f, 20.0f, 20.01f, 20.5f, 21.0f}) {
        const std::set<int> east = visibleFrom(cameraAt({x, 0, 0}, 90));
        EXPECT_TRUE(east.count(3)) << "looking east from x = " << x;
        const std::set<int> west = visibleFrom(cameraAt({x, 0, 0}, -90));
        EXPECT_TRUE(west.count(1)) << "looking west from x = " << x;
    }
    // Under the opening to room A's roof space, looking up.
    for (const float y : {9.0f, 9.99f, 10.0f, 10.01f, 11.0f}) {
        EXPECT_TRUE(visibleFrom(cameraAt({-30, y, 0}, 0, 80)).count(2)) << "up from y = " << y;
        EXPECT_TRUE(visibleFrom(cameraAt({-30, y, 0}, 0, -80)).count(1)) << "down from " << y;
    }
}

TEST_F(LevelVisibility, EveryWalkOfTheLevelEnds) {
    // Room A, its roof space and the corridor are joined in a ring (ceiling opening, gable
    // opening, door); turn the camera all the way round at a few places.
    const Vector places[] = {{-30, 0, 0}, {-30, 20, 0}, {60, 5, 0}, {20, 9, 0}, {110, 0, 60}};
    for (const Vector& place : places) {
        for (int yaw = 0; yaw < 360; yaw += 30) {
            for (int pitch : {-60, 0, 60}) {
                const std::set<int> visible =
                    visibleFrom(cameraAt(place, float(yaw), float(pitch)));
                EXPECT_TRUE(visible.count(findLeaf(place, *level.world.root)));
            }
        }
    }
}

TEST_F(LevelVisibility, FlagsAlreadySetStaySet) {
    level.leaf(6).visible = 1;
    const std::set<int> visible = visibleFrom(cameraAt({-30, 0, 0}, 0));
    EXPECT_EQ(visible, (std::set<int>{1, 2, 6}));
}

} // namespace
