#include "render/MapDrawing.h"
#include "render/LevelTextures.h"

#include "AllocationCounter.h"
#include "support/GlTest.h"
#include "support/TaggedLevel.h"
#include "world/Decal.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Colour = std::array<int, 4>;

// An image of w × h texels uploaded as it is, row 0 first, nearest texel, repeating.
GlImage upload(int width, int height, const std::vector<Colour>& texels) {
    std::vector<std::uint8_t> rgba;
    for (const Colour& texel : texels) {
        for (const int channel : texel) {
            rgba.push_back(static_cast<std::uint8_t>(channel));
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    return {name, width, height};
}

GlImage plain(Colour colour) {
    return upload(1, 1, {colour});
}

MapTextureImages texture(SurfaceKind kind, std::vector<GlImage> frames) {
    MapTextureImages images;
    images.kind = kind;
    images.frames = std::move(frames);
    return images;
}

class RecordingContents : public LeafContents {
public:
    void drawDecal(const Decal& decal) override {
        calls.push_back("decal " + std::to_string(static_cast<int>(decal.size)));
    }
    void drawBullets(int leafId) override { calls.push_back("bullets " + std::to_string(leafId)); }
    void drawParticles(int leafId) override {
        calls.push_back("particles " + std::to_string(leafId));
    }

    std::vector<std::string> calls;
};

// The two ways the drawer lights the images: plain GL 1.1 (a default record) and the driver's own
// answer, which on OSMesa has multitexture and the combine environment.
struct DrawPath {
    const char* name;
    GlCapabilities capabilities;
};

// A camera at the origin looking along −z over a 90° square view; squares at z = −5 and
// beyond fill the middle of the picture.
class MapDrawing : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, 1.0, 0.5, 100.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DITHER);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    static GlCapabilities multitexturing() {
        const GlCapabilities driver = queryGlCapabilities(&OsMesaContext::function);
        EXPECT_TRUE(driver.multitexture && driver.textureEnvCombine) << "OSMesa without them";
        return driver;
    }
    static std::vector<DrawPath> paths() {
        return {{"GL 1.1", GlCapabilities{}}, {"multitexture", multitexturing()}};
    }

    // Draws every leaf of the level marked visible, or only those given.
    void draw(TaggedLevel& level, const MapSurfaceImages& images, float seconds = 0.0f,
              SurfaceView view = SurfaceView::Normal, std::vector<int> visible = {}) {
        if (visible.empty()) {
            visible = level.allLeaves();
        }
        listed = visible;
        for (const int id : visible) {
            level.leaf(id).visible = true;
        }
        drawer.prepare(level.mesh, images, capabilities);
        drawAgain(level, seconds, view);
    }

    // The frame again with the same drawer, the listed leaves marked visible once more.
    void drawAgain(TaggedLevel& level, float seconds, SurfaceView view = SurfaceView::Normal) {
        for (const int id : listed) {
            level.leaf(id).visible = true;
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        MapFrame frame;
        frame.seconds = seconds;
        frame.view = view;
        frame.leaves = &listed;
        drawer.draw(frame, *level.world.root, contents);
    }

    // The colour at a pixel, (0, 0) the bottom left.
    static Colour pixel(int x, int y) {
        std::uint8_t rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], 255};
    }
    static Colour centre() { return pixel(128, 128); }

    static std::vector<std::uint8_t> picture() {
        std::vector<std::uint8_t> pixels(256 * 256 * 4);
        glReadPixels(0, 0, 256, 256, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    MapDrawer drawer;
    // What prepare is told the driver offers.
    GlCapabilities capabilities;
    RecordingContents contents;
    std::vector<int> listed;
};

void expectNear(const Colour& seen, const Colour& expected, const std::string& where) {
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(seen[channel], expected[channel], 2) << where << ", channel " << channel;
    }
}

constexpr Colour RED = {255, 0, 0, 255};
constexpr Colour GREEN = {0, 255, 0, 255};
constexpr Colour BLACK = {0, 0, 0, 255};

// Two squares, near (texture nearTexture) in front of far: the near one is seen whatever order
// the keys and the leaves come in.
TEST_F(MapDrawing, TheNearerFaceHidesTheFartherWhateverTheOrder) {
    for (const int nearTexture : {0, 1}) {
        std::vector<Polygon> polygons;
        addSquare(polygons, -5.0f, 2.0f, nearTexture);
        addSquare(polygons, -10.0f, 8.0f, 1 - nearTexture);
        TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid});
        ASSERT_NE(level.leafOf(0), level.leafOf(1));
        MapSurfaceImages images;
        images.textures = {texture(SurfaceKind::Solid, {plain(nearTexture == 0 ? RED : GREEN)}),
                           texture(SurfaceKind::Solid, {plain(nearTexture == 0 ? GREEN : RED)})};
        draw(level, images);
        EXPECT_EQ(centre(), RED) << "near texture " << nearTexture;
        EXPECT_EQ(pixel(40, 128), GREEN) << "near texture " << nearTexture;
    }
}

// Only the leaves marked visible are drawn, and the drawer clears their marks.
TEST_F(MapDrawing, OnlyVisibleLeavesAreDrawnAndTheirMarksCleared) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 2.0f, 0);
    addSquare(polygons, -10.0f, 8.0f, 1);
    TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid});
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Solid, {plain(RED)}),
                       texture(SurfaceKind::Solid, {plain(GREEN)})};
    draw(level, images, 0.0f, SurfaceView::Normal, {level.leafOf(1)});
    EXPECT_EQ(centre(), GREEN);
    for (const int id : level.allLeaves()) {
        EXPECT_FALSE(level.leaf(id).visible) << id;
    }
    // Listed but not marked: a leaf holding particles only.
    level.leaf(level.leafOf(0)).visible = false;
    listed = level.allLeaves();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    MapFrame frame;
    frame.leaves = &listed;
    drawer.draw(frame, *level.world.root, contents);
    EXPECT_EQ(centre(), BLACK);
}

// The lightmap at twice its value: 128 leaves the image as it is, 255 doubles it, 0 is black;
// the Textures view shows the image alone, the Lighting view the lightmap alone on white at the
// same twice its value, whatever the image.
TEST_F(MapDrawing, TheLightmapScalesTheImageAtTwiceItsValue) {
    struct Case {
        int lumel;
        SurfaceView view;
        int expected;
    };
    const Case cases[] = {{128, SurfaceView::Normal, 100},  {255, SurfaceView::Normal, 200},
                          {64, SurfaceView::Normal, 50},    {0, SurfaceView::Normal, 0},
                          {0, SurfaceView::Textures, 100},  {128, SurfaceView::Lighting, 255},
                          {64, SurfaceView::Lighting, 128}, {32, SurfaceView::Lighting, 64},
                          {0, SurfaceView::Lighting, 0}};
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0);
    TaggedLevel level(polygons, {SurfaceKind::Solid}, {0});
    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        for (const Case& c : cases) {
            MapSurfaceImages images;
            images.textures = {texture(SurfaceKind::Solid, {plain({100, 100, 100, 255})})};
            images.lightmapPages = {plain({c.lumel, c.lumel, c.lumel, 255})};
            draw(level, images, 0.0f, c.view);
            EXPECT_NEAR(centre()[0], c.expected, 2) << path.name << ", lumel " << c.lumel;
        }
    }
}

// A fence's transparent texel is a hole that shows the wall behind it, unlit by the fence's
// lightmap; its solid texel shows the fence.
TEST_F(MapDrawing, AFenceHoleShowsWhatIsBehind) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0, 2.0f);
    addSquare(polygons, -10.0f, 20.0f, 1);
    TaggedLevel level(polygons, {SurfaceKind::Fence, SurfaceKind::Solid}, {0, 1});
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Fence, {upload(2, 1, {{0, 0, 255, 0}, RED})}),
                       texture(SurfaceKind::Solid, {plain(GREEN)})};
    // The fence's page halves what it lights, the wall's leaves it as it is.
    images.lightmapPages = {plain({64, 64, 64, 255}), plain({128, 128, 128, 255})};
    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        draw(level, images);
        expectNear(pixel(64, 128), GREEN, std::string(path.name) + ", hole");
        expectNear(pixel(192, 128), {128, 0, 0, 255}, std::string(path.name) + ", fence");
    }
}

// The Lighting view: a fence's hole shows the light of the wall behind it and its solid texel its
// own light, a face without a page is white, and so are the sky and a translucent liquid in
// front of a dark wall; no fullbright texel shows.
TEST_F(MapDrawing, TheLightingViewShowsTheLightOnWhiteWithSkyAndLiquidsWhite) {
    std::vector<Polygon> polygons;
    // Left half: the fence (a hole on its left, solid on its right) before a wall. Right half:
    // the liquid before a dark wall; top right: the sky; bottom left: a face without a page.
    addSquare(polygons, -5.0f, 8.0f, 0, 2.0f);
    addSquare(polygons, -10.0f, 20.0f, 1);
    TaggedLevel fenceLevel(polygons, {SurfaceKind::Fence, SurfaceKind::Solid}, {0, 1});
    MapSurfaceImages fenceImages;
    MapTextureImages fence = texture(SurfaceKind::Fence, {upload(2, 1, {{0, 0, 255, 0}, RED})});
    fence.fullbrights = {upload(2, 1, {{0, 0, 0, 0}, {255, 255, 0, 255}})};
    fenceImages.textures = {fence, texture(SurfaceKind::Solid, {plain(GREEN)})};
    fenceImages.lightmapPages = {plain({32, 32, 32, 255}), plain({96, 96, 96, 255})};

    std::vector<Polygon> others;
    addSquare(others, -5.0f, 8.0f, 0);
    addSquare(others, -10.0f, 20.0f, 1);
    TaggedLevel liquidLevel(others, {SurfaceKind::Water, SurfaceKind::Solid}, {-1, 0});
    MapSurfaceImages liquidImages;
    MapTextureImages water = texture(SurfaceKind::Water, {plain({0, 0, 255, 255})});
    water.alpha = 0.5f;
    liquidImages.textures = {water, texture(SurfaceKind::Solid, {plain(RED)})};
    liquidImages.lightmapPages = {plain(BLACK)};

    std::vector<Polygon> single;
    addSquare(single, -5.0f, 8.0f, 0);
    TaggedLevel skyLevel(single, {SurfaceKind::Sky});
    TaggedLevel unlitLevel(single, {SurfaceKind::Solid});
    MapSurfaceImages skyImages;
    skyImages.textures = {texture(SurfaceKind::Sky, {plain(GREEN)})};
    MapSurfaceImages unlitImages;
    unlitImages.textures = {texture(SurfaceKind::Solid, {plain(RED)})};

    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        const std::string name = path.name;
        draw(fenceLevel, fenceImages, 0.0f, SurfaceView::Lighting);
        expectNear(pixel(64, 128), {192, 192, 192, 255}, name + ", hole");
        expectNear(pixel(192, 128), {64, 64, 64, 255}, name + ", fence");
        draw(liquidLevel, liquidImages, 0.0f, SurfaceView::Lighting);
        expectNear(centre(), {128, 128, 128, 255}, name + ", translucent liquid");
        draw(skyLevel, skyImages, 0.0f, SurfaceView::Lighting);
        expectNear(centre(), {255, 255, 255, 255}, name + ", sky");
        draw(unlitLevel, unlitImages, 0.0f, SurfaceView::Lighting);
        expectNear(centre(), {255, 255, 255, 255}, name + ", no page");
    }
}

// A fullbright texel keeps its colour under a black lightmap; the rest of the face goes dark,
// and the Textures view draws no fullbright pass over the image.
TEST_F(MapDrawing, FullbrightTexelsKeepTheirColourUnderABlackLightmap) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0, 2.0f);
    TaggedLevel level(polygons, {SurfaceKind::Solid}, {0});
    MapSurfaceImages images;
    MapTextureImages wall = texture(SurfaceKind::Solid, {upload(2, 1, {RED, RED})});
    wall.fullbrights = {upload(2, 1, {{255, 255, 0, 255}, {0, 0, 0, 0}})};
    images.textures = {wall};
    images.lightmapPages = {plain(BLACK)};
    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        draw(level, images);
        EXPECT_EQ(pixel(64, 128), (Colour{255, 255, 0, 255})) << path.name;
        EXPECT_EQ(pixel(192, 128), BLACK) << path.name;
        drawAgain(level, 0.0f, SurfaceView::Textures);
        EXPECT_EQ(pixel(64, 128), RED) << path.name;
    }
}

// A translucent liquid in front of a wall is blended over it by its alpha, whichever texture
// comes first; an opaque one hides it.
TEST_F(MapDrawing, ATranslucentLiquidShowsWhatLiesBehindByItsAlpha) {
    struct Case {
        float alpha;
        Colour expected;
    };
    const Case cases[] = {{0.5f, {127, 0, 127, 255}}, {1.0f, {0, 0, 255, 255}}};
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0);
    addSquare(polygons, -10.0f, 20.0f, 1);
    TaggedLevel level(polygons, {SurfaceKind::Water, SurfaceKind::Solid});
    for (const Case& c : cases) {
        MapSurfaceImages images;
        MapTextureImages water = texture(SurfaceKind::Water, {plain({0, 0, 255, 255})});
        water.alpha = c.alpha;
        images.textures = {water, texture(SurfaceKind::Solid, {plain(RED)})};
        draw(level, images);
        expectNear(centre(), c.expected, std::to_string(c.alpha));
    }
}

// Two translucent squares of one liquid, one behind the other: the far one is blended first and
// the near one over it, as their leaves lie from the camera.
TEST_F(MapDrawing, TranslucentLiquidsAreBlendedBackToFront) {
    std::vector<Polygon> polygons;
    // Where it is looked at, the near square shows the image's green half, the far one its blue
    // half, each further from the other half than the waves reach.
    addSquare(polygons, -5.0f, 8.0f, 0, 64.0f);
    addSquare(polygons, -10.0f, 20.0f, 0, 20.0f);
    addSquare(polygons, -20.0f, 40.0f, 1);
    TaggedLevel level(polygons, {SurfaceKind::Water, SurfaceKind::Solid});
    std::vector<Colour> halves(16, {0, 0, 255, 255});
    halves.resize(32, {0, 255, 0, 255});
    MapSurfaceImages images;
    MapTextureImages water = texture(SurfaceKind::Water, {upload(32, 1, halves)});
    water.alpha = 0.5f;
    images.textures = {water, texture(SurfaceKind::Solid, {plain(RED)})};
    draw(level, images);
    // Green over (blue over red).
    expectNear(pixel(77, 128), {64, 128, 64, 255}, "near over far");
}

// The waves move a liquid's texture between two times and come back after their period.
TEST_F(MapDrawing, LiquidsWaveInTime) {
    std::vector<Polygon> polygons;
    // Three quarters of a wave across: the corners move by different amounts.
    addSquare(polygons, -5.0f, 8.0f, 0, 0.75f * WAVE_LENGTH);
    TaggedLevel level(polygons, {SurfaceKind::Lava});
    // Stripes as wide as the waves are high.
    std::vector<Colour> stripes;
    for (int i = 0; i < 16; ++i) {
        stripes.push_back(i < 8 ? RED : GREEN);
    }
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Lava, {upload(16, 1, stripes)})};
    draw(level, images, 0.0f);
    const std::vector<std::uint8_t> start = picture();
    drawAgain(level, WAVE_PERIOD / 4.0f);
    EXPECT_NE(picture(), start);
    drawAgain(level, WAVE_PERIOD);
    EXPECT_EQ(picture(), start);
}

// Animated textures step through their frames five times a second.
TEST_F(MapDrawing, AnimationFramesChangeFiveTimesASecond) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0);
    TaggedLevel level(polygons, {SurfaceKind::Solid});
    MapSurfaceImages images;
    const Colour BLUE = {0, 0, 255, 255};
    images.textures = {texture(SurfaceKind::Solid, {plain(RED), plain(GREEN), plain(BLUE)})};
    draw(level, images);
    struct Case {
        float seconds;
        Colour expected;
    };
    const Case cases[] = {{0.0f, RED},   {0.19f, RED}, {0.21f, GREEN},
                          {0.41f, BLUE}, {0.61f, RED}, {1.01f, BLUE}};
    for (const Case& c : cases) {
        drawAgain(level, c.seconds);
        EXPECT_EQ(centre(), c.expected) << c.seconds << " s";
    }
}

// However many faces and leaves, a frame binds each image once and draws each key once.
TEST_F(MapDrawing, AFrameChangesStateOncePerTextureNotPerFace) {
    std::vector<Polygon> polygons;
    for (int row = 0; row < 6; ++row) {
        addSquare(polygons, -5.0f - static_cast<float>(row), 0.5f, row % 2, 1.0f,
                  static_cast<float>(row) - 3.0f);
    }
    TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid}, {0, 0});
    ASSERT_GE(level.world.tree.leafCount, 6);
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Solid, {plain(RED)}),
                       texture(SurfaceKind::Solid, {plain(GREEN)})};
    images.lightmapPages = {plain({128, 128, 128, 255})};
    draw(level, images, 0.0f, SurfaceView::Textures);
    EXPECT_EQ(drawer.counts().textureBinds, 2);
    EXPECT_EQ(drawer.counts().drawCalls, 2);
    drawAgain(level, 0.0f, SurfaceView::Normal);
    // Both textures, then the one page under both keys.
    EXPECT_EQ(drawer.counts().textureBinds, 3);
    EXPECT_EQ(drawer.counts().drawCalls, 4);
    // In one pass: the page once on the second unit, each key drawn once.
    capabilities = multitexturing();
    draw(level, images, 0.0f, SurfaceView::Normal);
    EXPECT_EQ(drawer.counts().textureBinds, 3);
    EXPECT_EQ(drawer.counts().drawCalls, 2);
}

// Once prepared, a frame takes nothing from the heap, liquids, decals and all.
TEST_F(MapDrawing, ASteadyFrameAllocatesNothing) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 2.0f, 0);
    addSquare(polygons, -10.0f, 8.0f, 1);
    addSquare(polygons, -12.0f, 9.0f, 2);
    TaggedLevel level(polygons, {SurfaceKind::Water, SurfaceKind::Solid, SurfaceKind::Sky},
                      {-1, 0});
    MapSurfaceImages images;
    MapTextureImages water = texture(SurfaceKind::Water, {plain({0, 0, 255, 255})});
    water.alpha = 0.5f;
    images.textures = {water, texture(SurfaceKind::Solid, {plain(RED), plain(GREEN)}),
                       texture(SurfaceKind::Sky, {plain(GREEN)})};
    images.lightmapPages = {plain({128, 128, 128, 255})};
    contents.calls.reserve(1000);
    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        draw(level, images);
        // The first frames of each view may set up the GL driver's own state.
        drawAgain(level, 1.5f);
        for (const SurfaceView view : SURFACE_VIEWS) {
            drawAgain(level, 1.5f, view);
            drawAgain(level, 1.5f, view);
            startCountingAllocations();
            drawAgain(level, 1.5f, view);
            EXPECT_EQ(stopCountingAllocations(), 0) << path.name << ", " << surfaceViewName(view);
        }
    }
}

// What lives in the leaves comes after the surfaces, back to front: decals, then bullets of the
// visible leaves, particles of every leaf listed; the state on return is the one drawLevel
// leaves.
TEST_F(MapDrawing, LeafContentsComeBackToFrontAndTheStateIsRestored) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 2.0f, 0);
    addSquare(polygons, -10.0f, 8.0f, 1);
    TaggedLevel level(polygons, {SurfaceKind::Solid, SurfaceKind::Solid});
    const int nearLeaf = level.leafOf(0);
    const int farLeaf = level.leafOf(1);
    auto* decal = new Decal;
    decal->key = ++level.leaf(farLeaf).decalCount;
    decal->framesLeft = 5;
    decal->size = 7.0f;
    level.leaf(farLeaf).decals.insert(decal);
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Solid, {plain(RED)}),
                       texture(SurfaceKind::Solid, {plain(GREEN)})};
    draw(level, images);
    const std::string far = std::to_string(farLeaf);
    const std::string near = std::to_string(nearLeaf);
    EXPECT_EQ(contents.calls,
              (std::vector<std::string>{"decal 7", "bullets " + far, "particles " + far,
                                        "bullets " + near, "particles " + near}));
    EXPECT_EQ(level.leaf(farLeaf).decals.find(1)->framesLeft, 4);

    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(environment, GL_MODULATE);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);
}

// Both paths draw one picture, within two levels a channel: images of several colours under
// lightmaps of 64, 128 and 255 and under none, a fence with holes in front of them, fullbright
// texels; the one pass draws each key once where the other draws the lit ones twice.
TEST_F(MapDrawing, BothPathsDrawTheSamePicture) {
    std::vector<Polygon> polygons;
    for (int tag = 0; tag < 4; ++tag) {
        addSquare(polygons, -5.0f, 1.2f, tag, 2.0f, -3.75f + 2.5f * static_cast<float>(tag));
    }
    // The fence's stripes, 16 pixels wide, half of them holes, over the second and third squares.
    addSquare(polygons, -4.0f, 1.0f, 4, 4.0f);
    TaggedLevel level(polygons,
                      {SurfaceKind::Solid, SurfaceKind::Solid, SurfaceKind::Solid,
                       SurfaceKind::Solid, SurfaceKind::Fence},
                      {0, 1, 2, -1, 1});
    const std::vector<Colour> texels = {
        {200, 100, 50, 255}, {30, 60, 90, 255}, {255, 255, 255, 255}, {120, 10, 240, 255}};
    MapTextureImages lit = texture(SurfaceKind::Solid, {upload(2, 2, texels)});
    lit.fullbrights = {
        upload(2, 2, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {250, 200, 0, 255}})};
    MapSurfaceImages images;
    images.textures = {
        lit, texture(SurfaceKind::Solid, {upload(2, 2, texels)}),
        texture(SurfaceKind::Solid, {upload(2, 2, texels)}),
        texture(SurfaceKind::Solid, {upload(2, 2, texels)}),
        texture(SurfaceKind::Fence, {upload(2, 1, {{0, 0, 0, 0}, {90, 180, 30, 255}})})};
    images.lightmapPages = {plain({64, 64, 64, 255}), plain({128, 128, 128, 255}),
                            plain({255, 255, 255, 255})};
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<int> drawCalls;
    for (const DrawPath& path : paths()) {
        capabilities = path.capabilities;
        draw(level, images);
        pictures.push_back(picture());
        drawCalls.push_back(drawer.counts().drawCalls);
    }
    // The square without a page shows its image as it is, the one under 255 twice as bright.
    expectNear(pixel(239, 113), {120, 10, 240, 255}, "no page");
    expectNear(pixel(176, 143), {60, 120, 180, 255}, "under 255");
    EXPECT_LT(drawCalls[1], drawCalls[0]);
    int worst = 0;
    for (size_t i = 0; i < pictures[0].size(); ++i) {
        worst = std::max(worst, std::abs(pictures[0][i] - pictures[1][i]));
    }
    EXPECT_LE(worst, 2);
}

// The one pass returns with unit 0 active for both the server and the client and unit 1 off:
// an untextured-by-lightmap quad drawn after it shows its image's colour alone.
TEST_F(MapDrawing, TheOnePassLeavesTheSecondUnitOff) {
    std::vector<Polygon> polygons;
    addSquare(polygons, -5.0f, 8.0f, 0);
    TaggedLevel level(polygons, {SurfaceKind::Solid}, {0});
    MapSurfaceImages images;
    images.textures = {texture(SurfaceKind::Solid, {plain({100, 100, 100, 255})})};
    images.lightmapPages = {plain({255, 255, 255, 255})};
    capabilities = multitexturing();
    draw(level, images);
    ASSERT_NEAR(centre()[0], 200, 2);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    capabilities.activeTexture(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    capabilities.activeTexture(GL_TEXTURE0_ARB);
    capabilities.clientActiveTexture(GL_TEXTURE1_ARB);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    capabilities.clientActiveTexture(GL_TEXTURE0_ARB);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const GlImage grey = plain({100, 100, 100, 255});
    glBindTexture(GL_TEXTURE_2D, grey.glName);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    EXPECT_EQ(centre(), (Colour{100, 100, 100, 255}));
}

} // namespace
