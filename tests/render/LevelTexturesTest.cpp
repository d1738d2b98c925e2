/*
 * Uploads small images to a real GL context and asks GL, or the drawn picture, what arrived. The
 * capability records built here steer the upload, so one driver can play both a card limited to
 * power-of-two sizes and one that takes odd sizes. A test uploads, binds the returned name itself,
 * then reads sizes, texels or parameters back through helpers that act on the bound texture. The
 * extension list cases need no context and check string matching alone.
 */
#include "render/LevelTextures.h"

#include "support/GlTest.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Appends the texel width × height times, so the byte count matches the size: 4 × 4 gives 64
// bytes. Tests that need a malformed image damage the result afterwards.
RgbaImage solidImage(int width, int height, std::array<std::uint8_t, 4> texel) {
    RgbaImage image{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        image.rgba.insert(image.rgba.end(), texel.begin(), texel.end());
    }
    return image;
}

// Sets only the size limit and leaves the other fields at their defaults. The limit is well above
// the images used here, so a change of size comes from the power-of-two rule.
GlCapabilities withoutNonPowerOfTwo() {
    GlCapabilities capabilities;
    capabilities.maxTextureSize = 1024;
    return capabilities;
}

GlCapabilities withNonPowerOfTwo() {
    GlCapabilities capabilities = withoutNonPowerOfTwo();
    capabilities.nonPowerOfTwo = true;
    return capabilities;
}

// Reads the texture bound to GL_TEXTURE_2D, so bind first. A level that was never specified
// reports 0, which callers use to find the end of the mipmap chain.
int levelWidth(int level) {
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    return width;
}

int levelHeight(int level) {
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    return height;
}

// The buffer is sized from the level itself, and pack alignment 1 keeps the rows tight, so texel
// (x, y) starts at byte (y * width + x) * 4.
std::vector<std::uint8_t> levelPixels(int level) {
    std::vector<std::uint8_t> pixels(static_cast<size_t>(levelWidth(level) * levelHeight(level)) *
                                     4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

GLint textureParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

// ---- Extension lists ----

struct ExtensionCase {
    // Becomes the test's name suffix, so it must be unique among the cases and hold only letters,
    // digits or underscores.
    const char* label;
    const char* extensions;
    const char* name;
    bool found;
};

class ExtensionList : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(ExtensionList, FindsWholeNamesOnly) {
    const ExtensionCase& c = GetParam();
    EXPECT_EQ(hasGlExtension(c.extensions, c.name), c.found);
}

// The near misses matter most. In "PrefixThenWhole" the first hit is only the start of a longer
// name, so the search has to go on past it. An empty name must not be found, although a plain
// substring search finds it anywhere.
INSTANTIATE_TEST_SUITE_P(
    Names, ExtensionList,
    ::testing::Values(
        ExtensionCase{"Alone", "GL_ARB_multitexture", "GL_ARB_multitexture", true},
        ExtensionCase{"Middle", "GL_EXT_bgra GL_ARB_multitexture GL_EXT_abgr",
                      "GL_ARB_multitexture", true},
        ExtensionCase{"TrailingSpace", "GL_EXT_bgra GL_ARB_multitexture ", "GL_ARB_multitexture",
                      true},
        ExtensionCase{"PrefixOfAnother", "GL_ARB_multitexture_extra GL_EXT_bgra",
                      "GL_ARB_multitexture", false},
        ExtensionCase{"PrefixThenWhole", "GL_ARB_multitexture_extra GL_ARB_multitexture",
                      "GL_ARB_multitexture", true},
        ExtensionCase{"SuffixOfAnother", "XGL_ARB_multitexture", "GL_ARB_multitexture", false},
        ExtensionCase{"OtherVendor", "GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine",
                      false},
        ExtensionCase{"EmptyList", "", "GL_ARB_multitexture", false},
        ExtensionCase{"EmptyName", "GL_EXT_bgra", "", false}),
    [](const auto& info) { return std::string(info.param.label); });

class LevelTextures : public GlTest {};

TEST_F(LevelTextures, CapabilitiesAgreeWithTheDriver) {
    const char* listed = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(listed, nullptr);
    const GlCapabilities capabilities = queryGlCapabilities(&OsMesaContext::function);
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(capabilities.maxTextureSize, size);
    EXPECT_EQ(capabilities.nonPowerOfTwo,
              hasGlExtension(listed, "GL_ARB_texture_non_power_of_two"));
    ASSERT_TRUE(capabilities.multitexture) << "Mesa has GL_ARB_multitexture";
    EXPECT_GE(capabilities.textureUnits, 2);
    // Calls through the looked-up pointer and reads the unit back, which shows that it reaches the
    // driver and is more than non-null. Unit 0 is made active again afterwards, since later
    // texture calls act on the active unit.
    capabilities.activeTexture(GL_TEXTURE1_ARB);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE1_ARB);
    capabilities.activeTexture(GL_TEXTURE0_ARB);

    // Without a lookup function the entry points cannot be fetched, so multitexture must be off
    // even though the driver lists the extension.
    const GlCapabilities noLookup = queryGlCapabilities(nullptr);
    EXPECT_FALSE(noLookup.multitexture);
    EXPECT_EQ(noLookup.activeTexture, nullptr);
}

// ---- Surface images ----

// A 3 × 5 image drawn over the whole view with texture coordinates in its texels, once for each
// texel lit white among black ones: the view is brightest at the centre of that texel's cell,
// rows from the top. (Resampled to 4 × 4, five rows cannot stay sharp, but none moves.)
class OddSizedImage : public GlTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OddSizedImage, ShowsItsTexelsInTheirPlaces) {
    constexpr int WIDTH = 3;
    constexpr int HEIGHT = 5;
    const bool nonPowerOfTwo = GetParam();
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one texel and y grows downwards, so image row 0 lands at the top of the view and
    // the vertices below can be given in texels.
    glOrtho(0, WIDTH, HEIGHT, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (int lit = 0; lit < WIDTH * HEIGHT; ++lit) {
        RgbaImage image = solidImage(WIDTH, HEIGHT, {0, 0, 0, 255});
        // Whitens red, green and blue and leaves alpha at 255. For lit = 4 these are bytes 16 to
        // 18, the texel in column 1 of row 1.
        std::fill_n(image.rgba.begin() + lit * 4, 3, std::uint8_t(255));
        GlImage texture;
        std::string reason;
        ASSERT_TRUE(uploadLevelImage(
            image, nonPowerOfTwo ? withNonPowerOfTwo() : withoutNonPowerOfTwo(), texture, reason))
            << reason;
        // The record keeps the image's own size even when the texture is resampled to 4 × 4.
        // Dividing by it below therefore still spans exactly one repeat of the texture.
        EXPECT_EQ(texture.width, WIDTH);
        EXPECT_EQ(texture.height, HEIGHT);
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        EXPECT_EQ(levelWidth(0), nonPowerOfTwo ? 3 : 4);
        EXPECT_EQ(levelHeight(0), nonPowerOfTwo ? 5 : 4);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
        glBegin(GL_QUADS);
        for (const auto& [u, v] : {std::pair{0, 0}, {0, HEIGHT}, {WIDTH, HEIGHT}, {WIDTH, 0}}) {
            glTexCoord2f(float(u) / texture.width, float(v) / texture.height);
            glVertex2i(u, v);
        }
        glEnd();
        // Drawing has to be complete before the texture is released and the context's pixels are
        // read directly.
        glFinish();
        releaseGlImage(texture);

        int brightest = -1;
        int best = -1;
        for (int cell = 0; cell < WIDTH * HEIGHT; ++cell) {
            // Centre of the cell in pixels: columns fall at x = 42, 128 and 213. Rows are flipped
            // because the buffer starts at the bottom, so row 0 is read at y = 230 and row 4 at y
            // = 25.
            const int x = (2 * (cell % WIDTH) + 1) * 256 / (2 * WIDTH);
            const int y = 255 - (2 * (cell / WIDTH) + 1) * 256 / (2 * HEIGHT);
            const int red = gl.pixels()[static_cast<size_t>(y * 256 + x) * 4];
            // Starting from -1 lets a black first cell count, and the strict comparison keeps the
            // earlier cell on a tie.
            if (red > best) {
                best = red;
                brightest = cell;
            }
        }
        EXPECT_EQ(brightest, lit);
        // At its own size the texel keeps its whole colour near its centre.
        if (nonPowerOfTwo) {
            EXPECT_GE(best, 240);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Driver, OddSizedImage, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("NonPowerOfTwo") : std::string("PowersOfTwoOnly");
});

// Only the side over the limit shrinks: 256 becomes 64 while 40 stays. The record still says 256 ×
// 40, so texture coordinates computed from it do not depend on the scaling. A solid colour must
// survive the averaging unchanged.
TEST_F(LevelTextures, ImageLargerThanTheDriverTakesIsScaledDown) {
    GlCapabilities capabilities = withNonPowerOfTwo();
    capabilities.maxTextureSize = 64;
    GlImage texture;
    std::string reason;
    ASSERT_TRUE(
        uploadLevelImage(solidImage(256, 40, {10, 20, 30, 255}), capabilities, texture, reason))
        << reason;
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    EXPECT_EQ(levelWidth(0), 64);
    EXPECT_EQ(levelHeight(0), 40);
    EXPECT_EQ(texture.width, 256);
    EXPECT_EQ(texture.height, 40);
    const std::vector<std::uint8_t> pixels = levelPixels(0);
    EXPECT_EQ(pixels[0], 10);
    EXPECT_EQ(pixels[2], 30);
}

// A fence of 32 × 32 texels, holes of 5 × 5 at every eight: at the second level the holes are
// still whole texels of alpha 0, and no visible texel of any level is darker than the fence
// beyond rounding.
TEST_F(LevelTextures, FenceMipmapsKeepHolesWithoutDarkFringes) {
    constexpr std::uint8_t FENCE[3] = {200, 160, 40};
    RgbaImage image{32, 32, {}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Holes cover offsets 1 to 5 of every eight texels. Second-level offsets 1 and 2 of
            // every four cover offsets 2 to 5, wholly inside a hole, while offset 0 covers 0 and 1
            // and mixes fence with hole.
            const bool hole = x % 8 >= 1 && x % 8 <= 5 && y % 8 >= 1 && y % 8 <= 5;
            // Hole texels are black on purpose. A plain average of three fence texels and one hole
            // would give red 150 instead of 200, the dark fringe this test looks for.
            image.rgba.insert(image.rgba.end(),
                              {hole ? std::uint8_t(0) : FENCE[0], hole ? std::uint8_t(0) : FENCE[1],
                               hole ? std::uint8_t(0) : FENCE[2],
                               hole ? std::uint8_t(0) : std::uint8_t(255)});
        }
    }
    GlImage texture;
    std::string reason;
    ASSERT_TRUE(uploadLevelImage(image, withoutNonPowerOfTwo(), texture, reason)) << reason;
    glBindTexture(GL_TEXTURE_2D, texture.glName);

    const std::vector<std::uint8_t> second = levelPixels(1);
    // Stops the test here if the level has another size, because the indices below assume 16 × 16.
    ASSERT_EQ(second.size(), 16u * 16u * 4u);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (x % 4 >= 1 && x % 4 <= 2 && y % 4 >= 1 && y % 4 <= 2) {
                EXPECT_EQ(second[static_cast<size_t>(y * 16 + x) * 4 + 3], 0) << x << ", " << y;
            }
        }
    }
    constexpr int ROUNDING = 2;
    for (int level = 0; levelWidth(level) > 0; ++level) {
        const std::vector<std::uint8_t> pixels = levelPixels(level);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // A texel of alpha 0 is not seen, so its colour is free.
            if (pixels[i + 3] == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_GE(pixels[i + static_cast<size_t>(c)], FENCE[c] - ROUNDING)
                    << "level " << level << " texel " << i / 4;
            }
        }
        // The 1 × 1 level ends the chain, level 5 for this image. It stands for the whole fence,
        // of which 25 texels in 64 are hole, so its alpha must be neither 0 nor 255.
        if (levelWidth(level) == 1) {
            EXPECT_GT(pixels[3], 0);
            EXPECT_LT(pixels[3], 255);
            break;
        }
    }
}

TEST_F(LevelTextures, MalformedImagesAreRefusedWithAReason) {
    RgbaImage shortOfBytes = solidImage(4, 4, {1, 2, 3, 4});
    shortOfBytes.rgba.pop_back();
    // No size at all, a zero width, one byte too few (63 of 64), and a negative width whose 16
    // bytes would fit if the sign were ignored.
    for (const RgbaImage& image : {RgbaImage{}, RgbaImage{0, 4, {}}, shortOfBytes,
                                   RgbaImage{-2, 2, std::vector<std::uint8_t>(16)}}) {
        // The name 77 is a marker: a refused upload must leave the caller's record as it was.
        GlImage texture{77, 1, 1};
        std::string reason;
        EXPECT_FALSE(uploadLevelImage(image, withoutNonPowerOfTwo(), texture, reason));
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(texture.glName, 77u);
    }
}

TEST_F(LevelTextures, UploadKeepsTheBoundTextureAndReleaseDeletes) {
    GLuint bound = 0;
    glGenTextures(1, &bound);
    // Binding is what turns the generated name into a texture object, and it sets the binding that
    // the upload has to put back.
    glBindTexture(GL_TEXTURE_2D, bound);
    GlImage texture;
    std::string reason;
    ASSERT_TRUE(
        uploadLevelImage(solidImage(8, 8, {1, 2, 3, 255}), withoutNonPowerOfTwo(), texture, reason))
        << reason;
    GLint after = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &after);
    EXPECT_EQ(static_cast<GLuint>(after), bound);
    // Copied first, because the release sets the record's name to 0 and the deletion is checked
    // afterwards.
    const GLuint name = texture.glName;
    ASSERT_NE(name, 0u);
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    releaseGlImage(texture);
    EXPECT_EQ(texture.glName, 0u);
    EXPECT_EQ(texture.width, 0);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

// ---- Lightmap pages ----

TEST_F(LevelTextures, LightmapPageRoundTrips) {
    // Seven texels a row: 21 bytes, not a multiple of four.
    constexpr int WIDTH = 7;
    constexpr int HEIGHT = 3;
    std::vector<std::uint8_t> rgb(WIDTH * HEIGHT * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        // The bytes wrap modulo 256, but 37 is odd, so all 63 differ. A shifted row or swapped
        // channels would show in the comparison.
        rgb[i] = static_cast<std::uint8_t>(i * 37 + 11);
    }
    GlImage page;
    std::string reason;
    ASSERT_TRUE(uploadLightmapPage(WIDTH, HEIGHT, rgb.data(), page, reason)) << reason;
    EXPECT_EQ(page.width, WIDTH);
    EXPECT_EQ(page.height, HEIGHT);
    glBindTexture(GL_TEXTURE_2D, page.glName);
    std::vector<std::uint8_t> back(rgb.size());
    // With the default alignment of 4, each 21-byte row would start 24 bytes after the last, and
    // the read would run past the 63-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, rgb);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP);
    // The page has no second level, so its minifying filter must be one without mipmaps; otherwise
    // GL would treat the texture as incomplete.
    EXPECT_EQ(levelWidth(1), 0);

    // A zero width and null bytes are both refused, and the marker name 5 must survive both calls.
    GlImage refused{5, 0, 0};
    EXPECT_FALSE(uploadLightmapPage(0, 4, rgb.data(), refused, reason));
    EXPECT_FALSE(uploadLightmapPage(4, 4, nullptr, refused, reason));
    EXPECT_EQ(refused.glName, 5u);
}

} // namespace
