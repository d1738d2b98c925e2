// The asset maker's output, loaded with the engine's own loaders.
#include "render/Font.h"
#include "render/Hud.h"
#include "render/Texture.h"
#include "render/Tga.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "textures/TextureFiles.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Names are relative to the directory handed to the asset maker. Two tests walk this list: the
// row-order test takes just its .tga entries, and the repeatability test compares every entry byte
// for byte, the font included.
const char* const ASSET_FILES[] = {
    "floor.tga",     "roof.tga",        "wall.tga",        "tile.tga",
    "burndecal.tga", "muzzleflash.tga", "impactflash.tga", "bulletdecal.tga",
    "particle1.tga", "particle2.tga",   "water.tga",       "slime.tga",
    "lava.tga",      "teleport.tga",    "sky.tga",         "roman.glf"};

// Runs the asset maker through the shell and waits for it; true means it ran and exited with
// status 0. The single quotes keep a directory with spaces in its name as one argument.
bool makeAssets(const std::filesystem::path& directory) {
    const std::string command = std::string(MAKEASSETS_PATH) + " '" + directory.string() + "'";
    return std::system(command.c_str()) == 0;
}

class MadeAssets : public GlTest {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can count on a
    // context and a full set of files. A failed assertion inside GlTest::SetUp leaves only that
    // function, so the asset maker still runs after it.
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(makeAssets(scratch.path()));
    }

    // ASSERT macros cannot be used in a function that returns a value, so a failed read is
    // recorded and the image is returned anyway. Callers therefore check pixels for null before
    // they index it.
    TgaImage read(const char* fileName) {
        TgaImage image;
        EXPECT_TRUE(readTgaFile(fileName, image, messages)) << fileName;
        return image;
    }

    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
};

TEST_F(MadeAssets, TextureTableLoadsEveryImage) {
    Texture textures[TEXTURE_COUNT];
    ASSERT_TRUE(loadTextureTable(textures, messages));
    EXPECT_TRUE(messages.messages.empty());
    for (int i = 0; i < TEXTURE_COUNT; ++i) {
        SCOPED_TRACE(textures[i].fileName);
        // A power of two shares no bit with the number below it: 256 & 255 is 0, while 96 & 95 is
        // 64. Zero would pass as well, which the lower bound of 32 rules out for the width.
        EXPECT_EQ(textures[i].width & (textures[i].width - 1), 0u) << "power-of-two width";
        EXPECT_EQ(textures[i].height & (textures[i].height - 1), 0u) << "power-of-two height";
        EXPECT_GE(textures[i].width, 32u);
        EXPECT_EQ(textures[i].bitsPerPixel, i < 4 ? 24u : 32u);
    }
}

TEST_F(MadeAssets, ImagesAreStoredBottomRowFirst) {
    // The reader turns over files whose rows start at the top; the built-in images must not be
    // among them, or they would be drawn upside down.
    for (const char* fileName : ASSET_FILES) {
        const std::string name = fileName;
        // The length is tested first because size() - 4 would wrap round for a shorter name.
        // roman.glf is skipped here, having no TGA header.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tga") != 0) {
            continue;
        }
        SCOPED_TRACE(name);
        const Bytes bytes = readFile(scratch.path() / name);
        ASSERT_GT(bytes.size(), TGA_HEADER_SIZE);
        // Byte 17 is the last of the TGA header, the image descriptor; its bit 0x20 is set when
        // the first stored row is the top one.
        EXPECT_EQ(bytes[17] & 0x20, 0);
    }
}

TEST_F(MadeAssets, SurfaceImagesHaveStructure) {
    // A picture of tiles, boards or bricks is neither flat nor black: its brightness spreads.
    for (const char* fileName : {"floor.tga", "roof.tga", "wall.tga", "tile.tga"}) {
        SCOPED_TRACE(fileName);
        const TgaImage image = read(fileName);
        ASSERT_NE(image.pixels, nullptr);
        double sum = 0;
        double sumOfSquares = 0;
        const std::size_t count = image.width * image.height;
        for (std::size_t i = 0; i < count; ++i) {
            // Two of the three channels are added, so the value runs from 0 to 510 and a mean of
            // 80 is 40 per channel.
            const double value = image.pixels[i * 3] + image.pixels[i * 3 + 1];
            sum += value;
            sumOfSquares += value * value;
        }
        const double mean = sum / count;
        EXPECT_GT(mean, 80.0);
        // Standard deviation as the root of the mean square less the squared mean. Half the pixels
        // at 100 and half at 140 give sqrt(14800 - 14400) = 20, which passes; a flat image gives
        // 0.
        EXPECT_GT(std::sqrt(sumOfSquares / count - mean * mean), 15.0);
    }
}

TEST_F(MadeAssets, LiquidAndSkyImagesShowTheirOwnColourAndRepeatWithoutSeams) {
    struct Case {
        const char* fileName;
        // The channel (red 0, green 1, blue 2) that is strongest on average.
        int strongest;
    };
    const Case cases[] = {
        {"water.tga", 2}, {"slime.tga", 1}, {"lava.tga", 0}, {"teleport.tga", 2}, {"sky.tga", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const TgaImage image = read(c.fileName);
        ASSERT_NE(image.pixels, nullptr);
        ASSERT_EQ(image.bitsPerPixel, 24u);
        ASSERT_EQ(image.width, 256u);
        ASSERT_EQ(image.height, 256u);
        // Steps three bytes a pixel, which is why 24 bits are asserted first.
        const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
            return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
        };
        double sums[3] = {0, 0, 0};
        double sumOfSquares = 0;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            for (std::uint32_t x = 0; x < image.width; ++x) {
                const double value = pixel(x, y)[0] + pixel(x, y)[1] + pixel(x, y)[2];
                sumOfSquares += value * value;
                for (int k = 0; k < 3; ++k) {
                    sums[k] += pixel(x, y)[k];
                }
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (k != c.strongest) {
                EXPECT_GT(sums[c.strongest], 1.2 * sums[k]) << "channel " << k;
            }
        }
        const double count = image.width * image.height;
        const double mean = (sums[0] + sums[1] + sums[2]) / count;
        EXPECT_GT(std::sqrt(sumOfSquares / count - mean * mean), 15.0) << "not flat";
        // Across the seam where the image repeats, neighbours differ no more than across the
        // average line inside it.
        const auto step = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                              std::uint32_t y1) {
            double difference = 0;
            for (int k = 0; k < 3; ++k) {
                difference += std::abs(pixel(x0, y0)[k] - pixel(x1, y1)[k]);
            }
            return difference;
        };
        double inside = 0;
        double seam = 0;
        for (std::uint32_t i = 0; i < image.width; ++i) {
            for (std::uint32_t j = 0; j + 1 < image.width; ++j) {
                // One pair of loops covers both directions, columns through (j, i) and rows
                // through (i, j), which works because the image is square.
                inside += step(j, i, j + 1, i) + step(i, j, i, j + 1);
            }
            seam += step(image.width - 1, i, 0, i) + step(i, image.width - 1, i, 0);
        }
        // inside adds up width - 1 lines between neighbours in each direction, seam just one, so
        // inside is divided by 255 to compare like with like. With inside at 255000 the average
        // line is 1000, and the seam must stay below 1200.
        EXPECT_LT(seam, 1.2 * inside / (image.width - 1));
    }
}

TEST_F(MadeAssets, EffectImagesFadeToNothingAtTheirBorder) {
    for (const char* fileName : {"burndecal.tga", "muzzleflash.tga", "impactflash.tga",
                                 "bulletdecal.tga", "particle1.tga", "particle2.tga"}) {
        SCOPED_TRACE(fileName);
        const TgaImage image = read(fileName);
        ASSERT_NE(image.pixels, nullptr);
        ASSERT_EQ(image.bitsPerPixel, 32u);
        const auto alpha = [&](std::uint32_t x, std::uint32_t y) {
            return image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4 + 3];
        };
        for (std::uint32_t i = 0; i < image.width; ++i) {
            EXPECT_EQ(alpha(i, 0), 0);
            EXPECT_EQ(alpha(i, image.height - 1), 0);
            EXPECT_EQ(alpha(0, i), 0);
            EXPECT_EQ(alpha(image.width - 1, i), 0);
        }
        // A wholly transparent image would pass the border checks, so the centre must be more than
        // half opaque.
        EXPECT_GT(alpha(image.width / 2, image.height / 2), 128);
    }
}

TEST_F(MadeAssets, OutputIsTheSameEveryRun) {
    ScratchDirectory second;
    ASSERT_TRUE(makeAssets(second.path()));
    for (const char* fileName : ASSET_FILES) {
        SCOPED_TRACE(fileName);
        const Bytes first = readFile(scratch.path() / fileName);
        // Without this, two empty results would compare equal and pass.
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, readFile(second.path() / fileName));
    }
}

TEST_F(MadeAssets, RomanFontIsProportionalAndDrawsTheHud) {
    Font font;
    ASSERT_TRUE(loadFont(font, "roman.glf", FONT_TEXTURE_NAME, messages));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(font.firstChar, ' ');
    EXPECT_EQ(font.lastChar, '~');
    // Glyphs are stored from firstChar on and the index is not checked, so c must lie between
    // firstChar and lastChar.
    const auto glyph = [&](char c) { return font.glyphs[c - font.firstChar]; };
    EXPECT_GT(glyph('W').width, 2 * glyph('i').width);
    EXPECT_GT(glyph(' ').width, 0.0f);
    EXPECT_EQ(glyph('W').height, glyph('i').height);
    for (int c = font.firstChar; c <= font.lastChar; ++c) {
        const Glyph& g = font.glyphs[c - font.firstChar];
        EXPECT_GE(g.s1, 0.0f);
        EXPECT_LE(g.s2, 1.0f);
        EXPECT_LT(g.s1, g.s2);
        EXPECT_LT(g.t1, g.t2) << "t1 is the top edge, t2 the bottom";
    }

    // The HUD in the scene's projection: green text in the top-left corner, nothing elsewhere.
    ASSERT_TRUE(gl.create(640, 360));
    // Texture objects belong to the context they were made in, so the font is loaded again for the
    // 640 × 360 one.
    ASSERT_TRUE(loadFont(font, "roman.glf", FONT_TEXTURE_NAME, messages));
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies the current matrix, so this relies on the identity a new context
    // starts with.
    gluPerspective(45.0, 640.0 / 360.0, 0.8, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    TextState text;
    drawHud(font, text, 60);
    glFinish();
    int topLeft = 0;
    int elsewhere = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Four bytes a pixel with the bottom row first, so y > 180 below means the upper half.
            const std::uint8_t* p = &gl.pixels()[(static_cast<std::size_t>(y) * 640 + x) * 4];
            if (p[0] != 0 || p[2] != 0) {
                ADD_FAILURE() << "only green is drawn, at " << x << ", " << y;
                // Stops at the first stray pixel, as a wrong background could otherwise report up
                // to 230400 failures.
                return;
            }
            // Dimmer green, such as the soft edge of a letter, is counted on neither side.
            if (p[1] > 128) {
                (x < 320 && y > 180 ? topLeft : elsewhere) += 1;
            }
        }
    }
    EXPECT_GT(topLeft, 200);
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
