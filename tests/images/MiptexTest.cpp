/*
 * Checks how palette indices become RGBA pictures: the plain image, the mask of glowing texels and
 * the two layers of a sky. Each test makes a tiny texture from a list of indices and colours it
 * with a palette from which the index can be read back. expectTexel works out the expected colour
 * from the index alone, so the tests state indices and alphas instead of colours.
 */
#include "images/Miptex.h"

#include <gtest/gtest.h>

namespace {

// A palette in which every index's colour says which index it is: (i, 255 - i, i / 2).
Palette tellingPalette() {
    Palette palette;
    for (int i = 0; i < 256; ++i) {
        // Red alone identifies the index; green and blue also catch swapped channels. Index 224
        // gives (224, 31, 112).
        palette.rgb[i * 3] = static_cast<std::uint8_t>(i);
        palette.rgb[i * 3 + 1] = static_cast<std::uint8_t>(255 - i);
        palette.rgb[i * 3 + 2] = static_cast<std::uint8_t>(i / 2);
    }
    return palette;
}

// pixels holds width * height indices, row by row from the top. The texture has no palette of its
// own, so the one passed to the function under test applies.
Miptex texture(int width, int height, std::vector<std::uint8_t> pixels) {
    return Miptex{"t", width, height, std::move(pixels), std::nullopt};
}

// What a test expects at one place: the palette index the colour comes from, and the alpha.
struct Texel {
    int index;
    int alpha;
};

// Texel (x, y) of the image is index's colour with that alpha; alpha 0 texels are black in masks.
void expectTexel(const RgbaImage& image, int x, int y, Texel expected, bool blackWhenClear) {
    // Four bytes a texel: (1, 1) in an image 2 wide starts at byte 12. Nothing checks the range,
    // so x and y must lie inside the image.
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    // Elsewhere a clear texel keeps its palette colour: a fence's hole is (255, 0, 127) with alpha
    // 0.
    const bool black = blackWhenClear && expected.alpha == 0;
    EXPECT_EQ(p[0], black ? 0 : expected.index) << x << "," << y;
    EXPECT_EQ(p[1], black ? 0 : 255 - expected.index) << x << "," << y;
    EXPECT_EQ(p[2], black ? 0 : expected.index / 2) << x << "," << y;
    EXPECT_EQ(p[3], expected.alpha) << x << "," << y;
}

TEST(Miptex, ImageIsThePaletteColourOfEachIndexTopRowFirst) {
    const Miptex t = texture(2, 2, {1, 255, 224, 0});
    for (const bool fence : {false, true}) {
        const RgbaImage image = miptexImage(t, tellingPalette(), fence);
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        expectTexel(image, 0, 0, {1, 255}, false);
        // Only a fence makes index 255 a hole.
        expectTexel(image, 1, 0, {255, fence ? 0 : 255}, false);
        expectTexel(image, 0, 1, {224, 255}, false);
        expectTexel(image, 1, 1, {0, 255}, false);
    }
}

TEST(Miptex, HalfLifeTextureUsesItsOwnPalette) {
    Miptex t = texture(1, 1, {10});
    Palette own;
    // Whatever the index, this palette gives 77, 77, 77; the one passed in would give (10, 245, 5)
    // for index 10.
    own.rgb.fill(77);
    t.palette = own;
    const RgbaImage image = miptexImage(t, tellingPalette(), false);
    EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{77, 77, 77, 255}));
    EXPECT_TRUE(fullbrightImage(t, tellingPalette(), false).empty());
}

TEST(Miptex, FullbrightMaskHoldsOnlyIndices224To255) {
    // 223 and 224 stand on either side of the limit, and 255 is the last index.
    const Miptex t = texture(4, 1, {223, 224, 240, 255});
    const RgbaImage plain = fullbrightImage(t, tellingPalette(), false);
    ASSERT_EQ(plain.width, 4);
    expectTexel(plain, 0, 0, {223, 0}, true);
    expectTexel(plain, 1, 0, {224, 255}, true);
    expectTexel(plain, 2, 0, {240, 255}, true);
    expectTexel(plain, 3, 0, {255, 255}, true);
    // A fence's 255 is a hole, not a light.
    const RgbaImage fence = fullbrightImage(t, tellingPalette(), true);
    expectTexel(fence, 3, 0, {255, 0}, true);
    expectTexel(fence, 2, 0, {240, 255}, true);
}

// The answer is an empty image, not one with every texel clear, so a caller can tell that there is
// nothing to draw.
TEST(Miptex, NoFullbrightTexelsGiveNoMask) {
    EXPECT_TRUE(fullbrightImage(texture(2, 1, {0, 223}), tellingPalette(), false).empty());
    // A fence whose only bright index is its hole has none either.
    EXPECT_TRUE(fullbrightImage(texture(2, 1, {0, 255}), tellingPalette(), true).empty());
}

TEST(Miptex, SkyRightHalfIsTheFarLayerAndLeftHalfTheNearOneWithIndex0Clear) {
    // 4 x 2: left half columns 0-1, right half columns 2-3.
    const Miptex sky = texture(4, 2, {0, 5, 0, 6, 7, 0, 8, 9});
    const SkyLayers layers = skyLayers(sky, tellingPalette());
    ASSERT_EQ(layers.far.width, 2);
    ASSERT_EQ(layers.far.height, 2);
    ASSERT_EQ(layers.near.width, 2);
    ASSERT_EQ(layers.near.height, 2);
    // Index 0 is opaque in the far layer; the same index is clear in the near one.
    expectTexel(layers.far, 0, 0, {0, 255}, false);
    expectTexel(layers.far, 1, 0, {6, 255}, false);
    expectTexel(layers.far, 0, 1, {8, 255}, false);
    expectTexel(layers.far, 1, 1, {9, 255}, false);
    expectTexel(layers.near, 0, 0, {0, 0}, false);
    expectTexel(layers.near, 1, 0, {5, 255}, false);
    expectTexel(layers.near, 0, 1, {7, 255}, false);
    expectTexel(layers.near, 1, 1, {0, 0}, false);
}

// Half of one column is no column, so neither layer has any texels.
TEST(Miptex, SkyOneTexelWideHasEmptyLayers) {
    const SkyLayers layers = skyLayers(texture(1, 2, {3, 4}), tellingPalette());
    EXPECT_TRUE(layers.far.empty());
    EXPECT_TRUE(layers.near.empty());
}

} // namespace
