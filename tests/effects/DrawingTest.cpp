/*
 * Draws particles, decals, bullets and flashes into a small GL view and reads pixels back to check
 * what appears and which GL state remains. The fixture prepares the camera and the frame's fixed
 * state; the tests then place effects by hand, give them leaf numbers and call the drawing
 * functions for a leaf. Black backgrounds reveal added light, white ones reveal darkening. The
 * last test joins the parts: a fired bullet leaves a decal through updateBullets, and drawLevel
 * draws it through EffectsContents until its lifetime is used up.
 */
#include "effects/Bullets.h"
#include "effects/EffectDrawing.h"
#include "effects/ParticleTypes.h"

#include "EffectsWorld.h"
#include "render/LevelDrawing.h"
#include "support/GlTest.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

struct Rgb {
    int r;
    int g;
    int b;
};

// What the drawing steps promise to leave behind.
struct GlState {
    bool blend;
    bool alphaTest;
    bool depthTest;
    bool lighting;
    bool texture;
    bool cullFace;
    bool polygonOffset;
    bool depthMask;
    // The stack starts at depth 1, so a push without its pop shows up as a larger number.
    int modelviewDepth;
};

GlState readState() {
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // The values are matched to the fields by position, so this order must follow the declaration
    // of GlState.
    return {glIsEnabled(GL_BLEND) == GL_TRUE,
            glIsEnabled(GL_ALPHA_TEST) == GL_TRUE,
            glIsEnabled(GL_DEPTH_TEST) == GL_TRUE,
            glIsEnabled(GL_LIGHTING) == GL_TRUE,
            glIsEnabled(GL_TEXTURE_2D) == GL_TRUE,
            glIsEnabled(GL_CULL_FACE) == GL_TRUE,
            glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE,
            mask == GL_TRUE,
            depth};
}

// Compares with fixed values, not with a snapshot, so they have to agree with what SetUp enables.
// Blending, alpha test and polygon offset are off there because GL starts with them off.
void expectFrameState(const GlState& s) {
    EXPECT_FALSE(s.blend);
    EXPECT_FALSE(s.alphaTest);
    EXPECT_TRUE(s.depthTest);
    EXPECT_TRUE(s.lighting);
    EXPECT_TRUE(s.texture);
    EXPECT_TRUE(s.cullFace);
    EXPECT_FALSE(s.polygonOffset);
    EXPECT_TRUE(s.depthMask);
    EXPECT_EQ(s.modelviewDepth, 1);
}

// A 256 × 256 view through a 45° camera at the origin looking along −z, with the frame's
// fixed state: depth test, culling, lighting, texturing, modulated textures.
class EffectDrawing : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A fixed seed makes any values drawn from std::rand the same on each run.
        std::srand(13);
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // Half the view's height at distance d is d × tan 22.5°, about 0.414 d, and covers 128
        // pixels. One unit is thus about 31 pixels at distance 10, 62 at distance 5 and 309 at
        // distance 1; the pixel checks below rest on this.
        gluPerspective(45.0, 1.0, 0.8, 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glCullFace(GL_BACK);
        glEnable(GL_CULL_FACE);
        glDepthFunc(GL_LESS);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        camera.reset();
        camera.applyView();
        clear(0.0f);
    }

    // Depth is cleared along with colour: under GL_LESS a second square at the same distance would
    // otherwise be rejected by the first one's depth.
    void clear(float grey) {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // The pixel x, y counted from the bottom left.
    Rgb pixel(int x, int y) {
        // Completes the pending drawing before the buffer is read.
        glFinish();
        // Four bytes a pixel, rows from the bottom up: pixel (128, 60) starts at (60 × 256 + 128)
        // × 4 = 61952.
        const std::uint8_t* p = &gl.pixels()[(y * 256 + x) * 4];
        return {p[0], p[1], p[2]};
    }

    Rgb centre() { return pixel(128, 128); }

    int pixelsOtherThan(Rgb background) {
        glFinish();
        int count = 0;
        const auto& pixels = gl.pixels();
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            // Each comparison adds 0 or 1. Alpha is left out, so a change in alpha alone does not
            // count.
            count += pixels[i] != background.r || pixels[i + 1] != background.g ||
                     pixels[i + 2] != background.b;
        }
        return count;
    }

    Camera camera;
    ParticleManager manager;
};

Decal squareAt(float z, float half, int kind) {
    Decal decal;
    decal.kind = kind;
    // Counter-clockwise as seen from the origin looking along −z, which makes it a front face that
    // back-face culling keeps. half is half the side: 1 gives a 2 × 2 square.
    const float corners[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int k = 0; k < 4; ++k) {
        decal.corners[k].position = {corners[k][0], corners[k][1], z};
    }
    return decal;
}

TEST_F(EffectDrawing, BillboardsOfAnotherLeafDrawNothingAndRestoreTheState) {
    const GlTextures textures;
    BounceSystem& bouncer = createBouncer(manager, textures.table, {0, 0, -10});
    // Particle keys run from 1 to particleCount, not from 0.
    for (int key = 1; key <= bouncer.particleCount; ++key) {
        bouncer.particles.find(key)->leaf = 3;
    }
    drawParticlesInLeaf(manager, 1);
    EXPECT_EQ(pixelsOtherThan({0, 0, 0}), 0);
    expectFrameState(readState());

    drawParticlesInLeaf(manager, 3);
    // Opaque green, added onto the black.
    const Rgb c = centre();
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 0);
    expectFrameState(readState());
}

// The leaves the drawer is told to visit for the particles: those of the live ones only.
TEST_F(EffectDrawing, TheParticleLeavesAreThoseOfTheLiveParticles) {
    const GlTextures textures;
    SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, 0}, {0, 0, -5});
    BounceSystem& bouncer = createBouncer(manager, textures.table, {0, 0, -10});
    for (int key = 1; key <= sparks.particleCount; ++key) {
        Particle& p = *sparks.particles.find(key);
        // Even keys live in leaf 4 and odd ones are dead in leaf 9, so a 9 in the result would
        // come from a dead particle. Of the bouncer only particle 1 lives, in leaf 7.
        p.leaf = key % 2 == 0 ? 4 : 9;
        p.alive = key % 2 == 0;
    }
    for (int key = 1; key <= bouncer.particleCount; ++key) {
        Particle& p = *bouncer.particles.find(key);
        p.leaf = 7;
        p.alive = key == 1;
    }
    // The 2 already in the list must survive, as the collector appends to it. Sorting comes before
    // unique, which removes only neighbouring duplicates, and makes the comparison independent of
    // the order of collection.
    std::vector<int> leaves{2};
    collectParticleLeaves(manager, leaves);
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
    EXPECT_EQ(leaves, (std::vector<int>{2, 4, 7}));
}

TEST_F(EffectDrawing, DeadSparksAreNotDrawnAndLiveOnesShowTheirAlpha) {
    const GlTextures textures;
    SparkSystem& sparks = spawnSparks(manager, textures.table, {0, 0, 0}, {0, 0, -5});
    for (int key = 1; key <= sparks.particleCount; ++key) {
        Particle& p = *sparks.particles.find(key);
        p.leaf = 2;
        p.alive = false;
    }
    drawParticlesInLeaf(manager, 2);
    EXPECT_EQ(pixelsOtherThan({0, 0, 0}), 0);

    // One live spark keeps the centre to a single layer: 0.5 × 255 = 127.5 over black.
    Particle& p = *sparks.particles.find(1);
    p.alive = true;
    p.alpha = 0.5f;
    drawParticlesInLeaf(manager, 2);
    const Rgb c = centre();
    EXPECT_NEAR(c.r, 128, 2);
    EXPECT_NEAR(c.g, 128, 2);
    expectFrameState(readState());
}

TEST_F(EffectDrawing, ABulletHoleShowsItsImageAndABurnMarkDarkensTheWall) {
    GlTextures textures;
    // Three different channel values must come out unchanged although lighting is on before the
    // call; shading or swapped channels would show.
    const unsigned char grey[4] = {200, 100, 50, 255};
    textures.fill(textures.table[BULLET_DECAL_IMAGE], grey);
    drawDecal(squareAt(-5, 1, 0), textures.table);
    Rgb c = centre();
    EXPECT_NEAR(c.r, 200, 1);
    EXPECT_NEAR(c.g, 100, 1);
    EXPECT_NEAR(c.b, 50, 1);
    expectFrameState(readState());

    clear(1.0f);
    // An alpha of 128 leaves 255 × (1 − 128 / 255) = 127 of the white. The full red would lift the
    // red channel above the others if the image's colour were used.
    const unsigned char halfAlpha[4] = {255, 0, 0, 128};
    textures.fill(textures.table[BURN_DECAL_IMAGE], halfAlpha);
    drawDecal(squareAt(-5, 1, 1), textures.table);
    // The image's colour is ignored; its alpha takes half of the white away.
    c = centre();
    EXPECT_NEAR(c.r, 127, 2);
    EXPECT_NEAR(c.g, 127, 2);
    EXPECT_NEAR(c.b, 127, 2);
    // Outside the square the wall is untouched.
    const Rgb corner = pixel(5, 5);
    // At distance 5 the square reaches about 62 pixels from the centre, so pixel (5, 5) lies well
    // outside it.
    EXPECT_EQ(corner.r, 255);
    expectFrameState(readState());
}

TEST_F(EffectDrawing, ABulletIsDrawnInItsLeafOnlyWhileItFlies) {
    const GlTextures textures;
    BulletState state;
    buildBulletMeshes(state, textures.table);
    Bullet& bullet = state.bullets[4];
    bullet.position = {0, 0, -1};
    bullet.orientation.fromEuler(0.0f, 0.6f, 0.0f);
    bullet.leaf = 2;
    clear(1.0f);

    // First the right leaf with an inactive bullet, then an active bullet with the wrong leaf:
    // each condition alone must prevent the drawing.
    bullet.active = 0;
    drawBulletsInLeaf(state, 2);
    EXPECT_EQ(pixelsOtherThan({255, 255, 255}), 0);
    bullet.active = 1;
    drawBulletsInLeaf(state, 3);
    EXPECT_EQ(pixelsOtherThan({255, 255, 255}), 0);

    drawBulletsInLeaf(state, 2);
    // A dark grey box in the middle of the view.
    const Rgb c = centre();
    EXPECT_LT(c.r, 100);
    // The box is 0.1 units wide, about 31 pixels at distance 1, so even one face covers several
    // hundred pixels.
    EXPECT_GT(pixelsOtherThan({255, 255, 255}), 100);
    Matrix expected;
    expected.fromQuaternion(bullet.orientation);
    for (int i = 0; i < 16; ++i) {
        // Drawing stores the matrix made from the orientation in the bullet. Exact equality holds
        // because both come from the same conversion of the same quaternion.
        EXPECT_EQ(bullet.rotationMatrix.m[i], expected.m[i]);
    }
    expectFrameState(readState());
    releaseBullets(state);
}

TEST_F(EffectDrawing, EachFlashIsDrawnOnceAndTheStateComesBack) {
    const GlTextures textures;
    BulletState state;
    setFlashSizes(state);
    state.impactFlash.position = {0, 0, -10};
    state.impactFlash.due = 1;
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);

    FlashesDrawn drawn = drawFlashes(state, camera, textures.table);
    EXPECT_TRUE(drawn.impact);
    EXPECT_FALSE(drawn.muzzle);
    // A 2 × 2 white billboard at the impact point.
    EXPECT_EQ(centre().r, 255);
    // The billboard reaches 1 unit, about 31 pixels, from the centre; row 60 is 68 pixels below it
    // and stays black.
    EXPECT_EQ(pixel(128, 60).r, 0);
    expectFrameState(readState());

    clear(0.0f);
    state.muzzleFlash.due = 1;
    camera.position = {0, 0, 0};
    drawn = drawFlashes(state, camera, textures.table);
    EXPECT_FALSE(drawn.impact);
    EXPECT_TRUE(drawn.muzzle);
    EXPECT_EQ(state.muzzleFlash.anchor.z, 0.0f);
    // Ten ahead and four below the eye, 3 units to each side: below the centre of the view.
    EXPECT_EQ(centre().r, 0);
    // Row 60 lies about 2.2 units below the axis at distance 10, inside the flash, which spans 1
    // to 7 units below.
    EXPECT_EQ(pixel(128, 60).r, 255);
    expectFrameState(readState());
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i], before[i]);
    }

    // Neither is due any more: the next frame draws nothing.
    clear(0.0f);
    // drawFlashes itself clears due, so a flash needs no other step to end it.
    drawn = drawFlashes(state, camera, textures.table);
    EXPECT_FALSE(drawn.impact || drawn.muzzle);
    EXPECT_EQ(pixelsOtherThan({0, 0, 0}), 0);
}

// The level drawer's leaf contents as the program wires them: decals, bullets and particles go
// to the effects' own drawing.
class EffectsContents : public LeafContents {
public:
    EffectsContents(const Texture* textures, BulletState& bullets, ParticleManager& particles)
        : textures(textures), bullets(bullets), particles(particles) {}

    // The leading :: selects the free function; without it the name would find this member and not
    // compile with two arguments.
    void drawDecal(const Decal& decal) override {
        ++decalDraws;
        ::drawDecal(decal, textures);
    }
    void drawBullets(int leafId) override { drawBulletsInLeaf(bullets, leafId); }
    void drawParticles(int leafId) override { drawParticlesInLeaf(particles, leafId); }

    int decalDraws = 0;

private:
    // None of these is owned: the texture table, bullets and particles must outlive this object.
    const Texture* textures;
    BulletState& bullets;
    ParticleManager& particles;
};

TEST_F(EffectDrawing, AnImpactDecalIsDrawnTwoThousandTimesByTheLevelAndThenRemoved) {
    LevelWorld level;
    GlTextures textures;
    BulletState state;
    buildBulletMeshes(state, textures.table);
    camera.position = {0, 0, 40};
    camera.applyView();
    const int slot = freeBulletSlot(state);
    fireBullet(state, slot, camera);
    setBulletFrameTime(state, 0.02f);
    // Each step covers 1200 × 0.02 = 24 units, so the wall 100 units away is passed in the fifth.
    // The leaves are marked before each step because the target search looks only at visible ones.
    while (state.bullets[slot].active) {
        level.markAllVisible();
        updateBullets(state, BulletFrame{level.tree(), camera, false, true}, manager,
                      textures.table);
        ASSERT_LT(level.leaf(1).decalCount, 2);
    }
    ASSERT_EQ(level.leaf(1).decalCount, 1);

    EffectsContents contents(textures.table, state, manager);
    const LevelView view{camera.position, 1, false};
    for (int n = 1; n <= DECAL_LIFETIME; ++n) {
        // Renewed before each draw, so leaf 1 is visible whatever the previous draw did to the
        // mark.
        level.leaf(1).visible = 1;
        drawLevel(*level.world.root, view, contents);
        // The lifetime counts draws, not seconds. The decal is still there after draw
        // DECAL_LIFETIME − 1 and gone after the next, which still draws it, as the total below
        // confirms.
        ASSERT_EQ(level.leaf(1).decalCount, n < DECAL_LIFETIME ? 1 : 0) << n;
    }
    EXPECT_EQ(contents.decalDraws, DECAL_LIFETIME);
    expectFrameState(readState());
    releaseBullets(state);
}

} // namespace
