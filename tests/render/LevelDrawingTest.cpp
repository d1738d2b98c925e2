/*
 * Runs drawLevel on a 256 × 256 GL view and checks it through the calls RecordingContents logs and
 * through the pixels read back after glFinish. The LevelDrawing tests draw the built-in level with
 * its seven leaves, the LeafPasses tests one hand-made leaf whose colours can be worked out. A
 * leaf's visible flag is the shared input: a test or markVisibleLeaves sets it and drawing clears
 * it, so it must be set again before the next draw. Logged calls pile up over draws until a test
 * clears them.
 */
#include "render/LevelDrawing.h"

#include "RenderScene.h"
#include "lighting/Light.h"
#include "lighting/Lightmap.h"
#include "lighting/TgaWriter.h"
#include "render/Frustum.h"
#include "render/Texture.h"
#include "render/Visibility.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "world/Decal.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Asks GL itself, so a recorded call holds the mode in force at that moment, whichever code set
// it.
GLint textureEnvironment() {
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    return mode;
}

// Every call the drawer makes into the leaves' contents, with the texture environment it set.
struct Call {
    std::string what;
    // Leaf id for bullets and particles; the decal's marker (its size) for decals.
    int subject;
    GLint environment;

    // Compares the environment too, so a call in the right place but under the wrong texture mode
    // still fails a test.
    bool operator==(const Call&) const = default;
};

class RecordingContents : public LeafContents {
public:
    void drawDecal(const Decal& decal) override {
        // The cast is exact because addDecal stores small whole numbers in size.
        calls.push_back({"decal", int(decal.size), textureEnvironment()});
    }
    void drawBullets(int leafId) override {
        calls.push_back({"bullets", leafId, textureEnvironment()});
    }
    void drawParticles(int leafId) override {
        calls.push_back({"particles", leafId, textureEnvironment()});
    }

    // Particle calls come for leaves that are not visible as well, so in a full walk their
    // sequence is the order in which the leaves are visited.
    std::vector<int> particleOrder() const {
        std::vector<int> order;
        for (const Call& call : calls) {
            if (call.what == "particles") {
                order.push_back(call.subject);
            }
        }
        return order;
    }

    std::vector<Call> calls;
};

// Adds a decal to the leaf's list; marker ends up in the record's size.
void addDecal(BspNode& leaf, int framesLeft, int marker) {
    auto* decal = new Decal;
    // Keys run from 1 without gaps, which is what the find(1) and find(2) lookups in the tests
    // rely on.
    decal->key = ++leaf.decalCount;
    decal->framesLeft = framesLeft;
    decal->size = float(marker);
    leaf.decals.insert(decal);
}

class LevelDrawing : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        setupGL();
        resizeView(256, 256);
        setupMaterial();
        initLights(lights, LIGHT_COUNT);
        glEnable(GL_TEXTURE_2D);
    }

    // Passes no list of leaves, which makes drawLevel walk the whole tree. Leaf ids start at 1, so
    // the default currentLeaf of 0 matches no leaf. Nothing is marked visible here; the caller
    // does that first if it wants more than particle calls.
    void draw(Vector cameraPosition, int currentLeaf = 0, bool overlay = false) {
        drawLevel(*level.world.root, LevelView{cameraPosition, currentLeaf, overlay}, contents);
    }

    Light lights[LIGHT_COUNT];
    LevelWorld level;
    RecordingContents contents;
};

TEST_F(LevelDrawing, LeavesAreDrawnBackToFrontFromTheCamera) {
    struct Case {
        const char* where;
        Vector camera;
        std::vector<int> order;
    };
    // The first split parts leaves 6, 7, 4, 5 from leaves 3, 2, 1, and the group on the camera's
    // side comes last. Moving from z = 40 to z = 40.5 crosses the plane, so the two groups swap
    // while the order within each stays the same.
    const Case cases[] = {
        {"room A", {-30, 0, 0}, {6, 7, 4, 5, 3, 2, 1}},
        {"room D", {110, 0, 120}, {2, 1, 3, 5, 4, 7, 6}},
        {"corridor", {60, 0, 0}, {6, 7, 4, 5, 2, 1, 3}},
        // On the plane z = 40 of the first split: in front of it, as on its −z side.
        {"on a partition plane", {-30, 0, 40}, {6, 7, 4, 5, 3, 2, 1}},
        {"just behind that plane", {-30, 0, 40.5f}, {3, 2, 1, 6, 7, 4, 5}},
    };
    for (const Case& c : cases) {
        contents.calls.clear();
        draw(c.camera);
        EXPECT_EQ(contents.particleOrder(), c.order) << c.where;
        // The leaf holding the camera must come last, and on a partition plane drawLevel and
        // findLeaf must choose the same side.
        EXPECT_EQ(contents.particleOrder().back(), findLeaf(c.camera, *level.world.root))
            << c.where;
    }
}

TEST_F(LevelDrawing, VisibleLeavesDrawDecalsThenBulletsThenParticles) {
    level.leaf(1).visible = 1;
    level.leaf(3).visible = 1;
    addDecal(level.leaf(1), 10, 11);
    addDecal(level.leaf(1), 10, 12);
    addDecal(level.leaf(3), 10, 31);
    // Leaf 6 is not visible: its decal is neither drawn nor aged.
    addDecal(level.leaf(6), 10, 61);
    draw({-30, 0, 0});

    // Leaves 3 and 1 are the visible ones, so only they have decal and bullet calls between the
    // particle calls. Within leaf 1 the decals come in the order they were added, 11 before 12.
    // Bullets alone are drawn under GL_DECAL, and the mode is back at GL_MODULATE for the
    // particles that follow.
    const std::vector<Call> expected = {
        {"particles", 6, GL_MODULATE}, {"particles", 7, GL_MODULATE}, {"particles", 4, GL_MODULATE},
        {"particles", 5, GL_MODULATE}, {"decal", 31, GL_MODULATE},    {"bullets", 3, GL_DECAL},
        {"particles", 3, GL_MODULATE}, {"particles", 2, GL_MODULATE}, {"decal", 11, GL_MODULATE},
        {"decal", 12, GL_MODULATE},    {"bullets", 1, GL_DECAL},      {"particles", 1, GL_MODULATE},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
    ASSERT_EQ(contents.calls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(contents.calls[i], expected[i])
            << i << ": " << contents.calls[i].what << ' ' << contents.calls[i].subject;
    }
    // One draw of a visible leaf takes one frame off its decals, 10 to 9; the decal in leaf 6
    // keeps its 10.
    EXPECT_EQ(level.leaf(1).decals.find(1)->framesLeft, 9);
    EXPECT_EQ(level.leaf(6).decals.find(1)->framesLeft, 10);
    EXPECT_EQ(level.takeVisible(), std::set<int>{});
}

// Given a list, the drawer visits those leaves only: every call the full walk makes for them,
// in the same order, and no particle call for any other leaf.
TEST_F(LevelDrawing, AListOfLeavesKeepsTheFullWalksCallsForThoseLeaves) {
    struct Case {
        const char* where;
        Vector camera;
        std::vector<int> visible;
        // Listed besides the visible leaves, as holding particles.
        std::vector<int> withParticles;
    };
    const Case cases[] = {
        {"room A, the far leaves", {-30, 0, 0}, {6, 7}, {}},
        {"room A, both halves of the tree", {-30, 0, 0}, {1, 4}, {6}},
        {"room D, particles only", {110, 0, 120}, {}, {2, 5}},
        {"corridor, every leaf", {60, 0, 0}, {1, 2, 3, 4, 5, 6, 7}, {}},
        {"corridor, nothing", {60, 0, 0}, {}, {}},
    };
    // Leaves 1 and 4 are each visible in two cases and each case draws twice, so these decals age
    // from 100 to 96. They must outlive the loop, or the two draws of a case could differ for a
    // reason other than the list.
    addDecal(level.leaf(1), 100, 11);
    addDecal(level.leaf(4), 100, 41);
    for (const Case& c : cases) {
        std::vector<int> listed = c.visible;
        listed.insert(listed.end(), c.withParticles.begin(), c.withParticles.end());
        // The binary search below needs ascending ids.
        std::sort(listed.begin(), listed.end());
        // Needed before both draws of a case, since the first one clears the flags.
        const auto mark = [&] {
            for (const int id : c.visible) {
                level.leaf(id).visible = true;
            }
        };

        mark();
        contents.calls.clear();
        draw(c.camera);
        std::vector<Call> expected;
        for (const Call& call : contents.calls) {
            // Only particle calls are filtered by leaf. A decal's subject is its marker, for
            // instance 41 for the one in leaf 4, and cannot be looked up among leaf ids. Decal and
            // bullet calls come from visible leaves, and those are all listed, so they are kept as
            // they are.
            if (call.what != "particles" ||
                std::binary_search(listed.begin(), listed.end(), call.subject)) {
                expected.push_back(call);
            }
        }

        mark();
        contents.calls.clear();
        // An empty list is not the same as no list: in the last case the pointer is set, no leaf
        // is visited and no call may come, whereas a null pointer asks for the full walk.
        drawLevel(*level.world.root, LevelView{c.camera, 0, false, &listed}, contents);
        EXPECT_EQ(contents.calls, expected) << c.where;
        EXPECT_EQ(level.takeVisible(), std::set<int>{}) << c.where;
    }
}

// The walk's marks as the list, as the program passes them: the picture of visiting every leaf.
TEST_F(LevelDrawing, TheMarkedLeavesAsTheListDrawTheFullWalksPicture) {
    const Camera cameras[] = {cameraAt({-30, 0, 0}, 0), cameraAt({60, 0, 0}, 90, 10),
                              cameraAt({110, 0, 120}, 180, -5)};
    for (const Camera& camera : cameras) {
        // Builds a whole frame from scratch, marking included, so both pictures start from the
        // same state and differ only in whether the list is passed.
        const auto drawFrom = [&](bool withList) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            Camera view = camera;
            view.applyView();
            const int currentLeaf = findLeaf(camera.position, *level.world.root);
            Frustum frustum;
            // updateFrustum is given no camera, so the view has to be applied before it.
            updateFrustum(frustum);
            markVisibleLeaves(level.world.tree, currentLeaf, camera, frustum);
            std::vector<int> marked;
            // Counting up through the ids gives the list in ascending order, each id once.
            for (int id = 1; id <= level.world.tree.leafCount; ++id) {
                if (level.leaf(id).visible) {
                    marked.push_back(id);
                }
            }
            const LevelView levelView{camera.position, currentLeaf, false,
                                      withList ? &marked : nullptr};
            drawLevel(*level.world.root, levelView, contents);
            glFinish();
            // The lambda returns a copy of the pixels, so the first picture survives the drawing
            // of the second.
            return gl.pixels();
        };
        const std::vector<std::uint8_t> full = drawFrom(false);
        const std::vector<std::uint8_t> listed = drawFrom(true);
        // Rules out two wholly black pictures, which would pass the comparison below without
        // showing anything.
        EXPECT_NE(std::count(full.begin(), full.end(), std::uint8_t(0)),
                  std::ptrdiff_t(full.size()));
        EXPECT_TRUE(full == listed)
            << "camera at " << camera.position.x << ' ' << camera.position.z;
    }
}

TEST_F(LevelDrawing, ADecalOnItsLastFrameIsDrawnOnceMoreThenRemoved) {
    BspNode& leaf = level.leaf(1);
    // Two decals on their last frame surround one with three frames left, so removal happens both
    // before and after a decal that stays.
    addDecal(leaf, 1, 1);
    addDecal(leaf, 3, 2);
    addDecal(leaf, 1, 3);

    leaf.visible = 1;
    draw({-30, 0, 0});
    // All three drawn, the one after a removed decal included.
    std::vector<int> drawn;
    for (const Call& call : contents.calls) {
        if (call.what == "decal") {
            drawn.push_back(call.subject);
        }
    }
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(leaf.decalCount, 1);
    // The surviving decal was added under key 2 and is now found under key 1: removal renumbers
    // the rest so that keys still run from 1 to decalCount.
    const Decal* left = leaf.decals.find(1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(int(left->size), 2);
    EXPECT_EQ(left->framesLeft, 2);
    EXPECT_EQ(leaf.decals.find(2), nullptr);

    // Two more draws take the survivor from 2 frames to 1 and then to 0. Both draw it, which gives
    // the two decal calls counted below, and the second removes it.
    contents.calls.clear();
    leaf.visible = 1;
    draw({-30, 0, 0});
    leaf.visible = 1;
    draw({-30, 0, 0});
    EXPECT_EQ(leaf.decalCount, 0);
    EXPECT_EQ(leaf.decals.find(1), nullptr);
    int decalCalls = 0;
    for (const Call& call : contents.calls) {
        decalCalls += call.what == "decal";
    }
    EXPECT_EQ(decalCalls, 2);
}

TEST_F(LevelDrawing, ALeafThatIsNotVisibleDrawsNothingOfItsOwn) {
    addDecal(level.leaf(1), 5, 1);
    const Camera camera = cameraAt({-30, 0, 0}, 0);
    Camera view = camera;
    view.applyView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(camera.position);
    glFinish();
    // RecordingContents draws nothing, so any non-zero byte would come from the drawer's own
    // polygons or lightmaps.
    for (const std::uint8_t byte : gl.pixels()) {
        ASSERT_EQ(byte, 0) << "something was drawn";
    }
    // Hidden leaves still get their particle call, all seven of them.
    EXPECT_EQ(contents.particleOrder().size(), 7u);
    for (const Call& call : contents.calls) {
        EXPECT_EQ(call.what, "particles");
    }

    level.leaf(1).visible = 1;
    draw(camera.position);
    glFinish();
    int lit = 0;
    for (size_t i = 0; i < gl.pixels().size(); i += 4) {
        // Pixels are four bytes apart with red first, so this counts the pixels that have some
        // red.
        lit += gl.pixels()[i] != 0;
    }
    // More than 32768 of the 65536 pixels must be covered by leaf 1, the room the camera stands
    // in.
    EXPECT_GT(lit, 256 * 256 / 2);
}

TEST_F(LevelDrawing, LeavesTheGlStateAsItPromises) {
    GLint depthBefore = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    const Camera camera = cameraAt({-30, 0, 0}, 0);
    Camera view = camera;
    view.applyView();
    float before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    // Leaf 1 is current in both rounds, so the second one also takes the path that draws its
    // portals.
    for (const bool overlay : {false, true}) {
        for (int id = 1; id <= level.world.tree.leafCount; ++id) {
            level.leaf(id).visible = 1;
        }
        // Gives the decal step something to draw, so the state it changes is checked as well.
        addDecal(level.leaf(1), 5, 1);
        draw(camera.position, 1, overlay);

        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
        EXPECT_EQ(textureEnvironment(), GL_MODULATE);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, depthBefore);
        // A depth of 1 means that nothing pushed on the texture matrix stack was left there.
        glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1);
        float after[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, after);
        // Compared bit for bit: the view matrix has to come back unchanged, not merely close to
        // what it was.
        EXPECT_TRUE(std::equal(before, before + 16, after));
        float texture[16];
        glGetFloatv(GL_TEXTURE_MATRIX, texture);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        EXPECT_TRUE(std::equal(identity, identity + 16, texture));
        float material[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, material);
        EXPECT_FLOAT_EQ(material[0], 0.8f);
        // GL keeps an error until it is asked for, so this also catches one raised earlier in the
        // round.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(level.takeVisible(), std::set<int>{});
    }
}

// One leaf by hand: a square facing the camera at the origin, filling the picture, with base
// and lightmap textures of two texels each.
class LeafPasses : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        setupGL();
        resizeView(256, 256);
        setupMaterial();
        initLights(lights, LIGHT_COUNT);
        glEnable(GL_TEXTURE_2D);
        // With no camera transform the eye is at the origin looking along −z, so the corner
        // positions below are eye coordinates.
        glLoadIdentity();

        // Red | blue; the polygons show only the first half of it.
        baseTexture = makeTexture({255, 0, 0, 0, 0, 255}, GL_REPEAT);
        // Light grey | dark grey: doubled, white (clamped) and mid grey.
        lightmapTexture = makeTexture({128, 128, 128, 64, 64, 64}, GL_CLAMP);

        leaf.isLeaf = 1;
        leaf.id = 1;
        leaf.polygons.resize(2);
        // The array is handed over together with freeLightmaps, which releases it when the leaf
        // lets go of it.
        leaf.lightmaps = LeafLightmaps(new Lightmap[2](), freeLightmaps);
        const Vector corners[4] = {{-3, -3, -5}, {3, -3, -5}, {3, 3, -5}, {-3, 3, -5}};
        // The triangles share the diagonal from corner 0 to corner 2, and both run
        // counter-clockwise as seen from the origin.
        const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int t = 0; t < 2; ++t) {
            Polygon& polygon = leaf.polygons[t];
            polygon.scaleU = 0.5f;
            polygon.scaleV = 1.0f;
            polygon.shiftU = polygon.shiftV = polygon.rotation = 0.0f;
            polygon.texture = baseTexture;
            Lightmap& lightmap = leaf.lightmaps[t];
            lightmap.glName = lightmapTexture;
            for (int k = 0; k < 3; ++k) {
                Vertex& vertex = polygon.vertices[k];
                vertex.position = corners[triangles[t][k]];
                // Maps x from −3…3 to u from 0…1. The view reaches about 2.07 to each side at
                // depth 5, so pixel column 64 sees x ≈ −1.04 and u ≈ 0.33, column 192 x ≈ 1.04 and
                // u ≈ 0.67. Halved by scaleU, both fall in the red half of the base texture, while
                // unscaled they fall in different lightmap texels.
                vertex.u = (vertex.position.x + 3.0f) / 6.0f;
                vertex.v = 0.5f;
                lightmap.coordU[k] = vertex.u;
                lightmap.coordV[k] = 0.5f;
            }
            polygon.computeNormal();
        }
        tree.leafCount = 1;
        tree.leafList.insert(new NodeRef{1, &leaf});
    }

    void TearDown() override { GlTest::TearDown(); }

    static GLuint makeTexture(const std::vector<std::uint8_t>& texels, GLint wrap) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        // Nearest filtering keeps the two texels from blending, and it needs no mipmaps, which
        // GL's default minifying filter would require.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        // A row is 2 × 3 = 6 bytes with no padding, which does not fit GL's default alignment of
        // 4.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 2, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texels.data());
        return name;
    }

    // The portal of the overlay: the left half of the picture, facing the camera.
    void addLeftPortal() {
        auto* portal = new Portal;
        portal->key = ++leaf.portalCount;
        portal->vertices.assign(4, Vertex{});
        // Depth 4 puts the portal in front of the square at depth 5, so the depth test does not
        // hide it. Its right edge at x = 0 is the middle of the picture.
        const Vector corners[4] = {{-3, -3, -4}, {0, -3, -4}, {0, 3, -4}, {-3, 3, -4}};
        for (int i = 0; i < 4; ++i) {
            portal->vertices[i].position = corners[i];
            portal->vertices[i].normal = {0, 0, 1};
        }
        leaf.portals.insert(portal);
    }

    struct Rgb {
        int r, g, b;
    };

    // Draws one frame with the leaf itself as the root and returns the colour at column x. The
    // default currentLeaf is the leaf's own id.
    Rgb drawAndRead(int x, int currentLeaf = 1, bool overlay = false) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        leaf.visible = 1;
        RecordingContents contents;
        drawLevel(leaf, LevelView{{0, 0, 0}, currentLeaf, overlay}, contents);
        glFinish();
        // Four bytes per pixel in rows of 256: column 64 of row 128 starts at byte (128 × 256 +
        // 64) × 4 = 131328.
        const std::uint8_t* p = gl.pixels().data() + (128 * 256 + x) * 4;
        return {p[0], p[1], p[2]};
    }

    Light lights[LIGHT_COUNT];
    BspTree tree;
    BspNode leaf;
    GLuint baseTexture = 0;
    GLuint lightmapTexture = 0;
};

TEST_F(LeafPasses, TheLightmapDoublesOntoTheScaledBaseTexture) {
    // Left half: red × 2 × 128/255, clamped. Right half: red × 2 × 64/255.
    const Rgb left = drawAndRead(64);
    EXPECT_EQ(left.r, 255);
    EXPECT_EQ(left.g, 0);
    EXPECT_EQ(left.b, 0);
    const Rgb right = drawAndRead(192);
    EXPECT_NEAR(right.r, 128, 2);
    EXPECT_EQ(right.g, 0);
    EXPECT_EQ(right.b, 0);
}

TEST_F(LeafPasses, ALightmapThatFailedToLoadLeavesTheBasePass) {
    // Name 0 stands for a lightmap without a texture. Column 192 would be about 128 with its
    // lightmap; the full 255 shows that the second pass was left out instead of darkening the
    // polygon.
    leaf.lightmaps[0].glName = 0;
    leaf.lightmaps[1].glName = 0;
    const Rgb right = drawAndRead(192);
    EXPECT_EQ(right.r, 255);
    EXPECT_EQ(right.b, 0);
}

TEST_F(LeafPasses, TheOverlayTintsOnlyTheCurrentLeafsPortals) {
    addLeftPortal();
    // 20 % yellow over red on the left; the right half is untouched.
    const Rgb tinted = drawAndRead(64, 1, true);
    // Yellow and the base are both full red, so red stays 0.2 × 255 + 0.8 × 255 = 255. The base
    // has no green, so green is the tint alone, 0.2 × 255 = 51.
    EXPECT_EQ(tinted.r, 255);
    EXPECT_NEAR(tinted.g, 51, 2);
    const Rgb untouched = drawAndRead(192, 1, true);
    EXPECT_NEAR(untouched.r, 128, 2);
    EXPECT_EQ(untouched.g, 0);
    // Off, or another leaf current: nothing.
    EXPECT_EQ(drawAndRead(64, 1, false).g, 0);
    // The leaf's id is 1, so with 2 as the current leaf its portals stay undrawn even though the
    // overlay is on.
    EXPECT_EQ(drawAndRead(64, 2, true).g, 0);
}

// The whole level as start-up makes it, with textures read from TGA files and baked lightmaps,
// drawn from room A the way a frame draws it.
TEST_F(LevelDrawing, ALitFrameFromRoomAShowsTheLevel) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("sandrel-frame-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);

    // Four level images: checkers of two tones each.
    unsigned int names[LEVEL_TEXTURE_COUNT] = {};
    RecordingMessageBoxes messages;
    for (int t = 0; t < LEVEL_TEXTURE_COUNT; ++t) {
        std::vector<std::uint8_t> pixels(32 * 32 * 3);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Squares of 8 × 8 texels: (0, 0) gives 0 and is dark, (8, 0) gives 1 and is
                // light, (8, 8) gives 2 and is dark again.
                const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
                std::uint8_t* p = pixels.data() + (y * 32 + x) * 3;
                p[0] = std::uint8_t(dark ? 90 + 30 * t : 200);
                p[1] = std::uint8_t(dark ? 80 : 180 - 20 * t);
                p[2] = std::uint8_t(dark ? 60 : 150);
            }
        }
        Texture texture{};
        const std::string file = (directory / ("level" + std::to_string(t) + ".tga")).string();
        ASSERT_TRUE(writeTGA(file.c_str(), 32, 32, 24, pixels.data()));
        // Cuts a path that is too long for the field and still ends it with a zero.
        std::snprintf(texture.fileName, sizeof texture.fileName, "%s", file.c_str());
        ASSERT_TRUE(loadTexture(texture, LEVEL_TEXTURE_PARAMETERS, messages));
        names[t] = texture.glName;
    }

    // The texture names go into the polygons before the tree is built from them, so the textures
    // must be loaded by now.
    LevelWorld lit(names);
    LightmapState lighting;
    setupStaticLights(lighting.staticLights);
    // The lightmaps are baked for this tree first and loaded into its leaves afterwards.
    ASSERT_EQ(buildLightmaps(*lit.world.root, lighting, directory.c_str()), 0);
    ASSERT_TRUE(loadLightmaps(*lit.world.root, messages));

    // Room A looking north-east, at its northern strip under the lit ceiling.
    const Camera camera = cameraAt({-40, 0, 20}, 135, 5);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera view = camera;
    view.applyView();
    // GL transforms a light position by the modelview matrix in force when it is set, so the view
    // is applied before the light is updated.
    updateLight(lights[0]);
    const int currentLeaf = findLeaf(camera.position, *lit.world.root);
    Frustum frustum;
    updateFrustum(frustum);
    markVisibleLeaves(lit.world.tree, currentLeaf, camera, frustum);
    drawLevel(*lit.world.root, LevelView{camera.position, currentLeaf, false}, contents);
    glFinish();

    std::set<std::uint32_t> colours;
    int black = 0;
    const std::vector<std::uint8_t>& pixels = gl.pixels();
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // Packs a pixel into one number with red lowest, then green and blue; alpha is left out so
        // that it cannot make equal colours count as different.
        colours.insert(pixels[i] | pixels[i + 1] << 8 | pixels[i + 2] << 16);
        black += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
    }
    // The four images hold only eight tones between them, so more than a hundred colours means
    // that lighting and filtering had their effect.
    EXPECT_GT(colours.size(), 100u);
    // Fewer than 65536 / 20 = 3276 pixels may be black, so the level has to fill nearly the whole
    // picture.
    EXPECT_LT(black, int(pixels.size() / 4 / 20));

    releaseLeafLightmaps(*lit.world.root);
    // With an error code remove_all reports a failure here instead of throwing, so a file that
    // cannot be deleted does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

} // namespace
