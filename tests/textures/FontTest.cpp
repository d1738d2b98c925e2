/*
 * Checks font loading, text drawing and the HUD by building small font files in memory and
 * examining what comes back: fields, texture contents, messages and pixels. FontFile describes a
 * font and bytes() turns it into the file layout; the fixtures write those bytes to a scratch
 * directory and load them with loadFont. The drawing fixtures use solid glyphs, so the extent of
 * lit pixels in a row gives the width of a string. A GL context has to exist before a font is
 * loaded, since loading uploads its texture.
 */
#include "render/Font.h"
#include "render/Hud.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "textures/TextureFiles.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Appends the value as four bytes, lowest first, whatever the machine's own byte order: 260
// becomes 4, 1, 0, 0, and -2 cast to unsigned becomes 254, 255, 255, 255.
void putWord(Bytes& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The defaults agree with each other: three glyphs for the range A to C. A test that changes the
// range or the texture size has to change glyphs or texels too, unless it wants the mismatch.
struct FontFile {
    int textureName = 77;
    int textureWidth = 4;
    int textureHeight = 2;
    int firstChar = 'A';
    int lastChar = 'C';
    std::vector<Glyph> glyphs = {{1, 2, 0.0f, 0.0f, 0.25f, 1.0f},
                                 {3, 2, 0.25f, 0.0f, 0.75f, 1.0f},
                                 {2, 2, 0.75f, 0.0f, 1.0f, 1.0f}};
    // Luminance and alpha per texel; 0 marks "as many as the header announces, counting up".
    Bytes texels;

    // Lays out six header words (24 bytes), 24 bytes per glyph, then the texels exactly as they
    // stand. Nothing is checked or filled in, so bad values reach the loader and empty texels give
    // a file that ends after the glyph table.
    Bytes bytes() const {
        Bytes result;
        for (const int value : {textureName, textureWidth, textureHeight, firstChar, lastChar, 0}) {
            putWord(result, static_cast<std::uint32_t>(value));
        }
        for (const Glyph& glyph : glyphs) {
            for (const float value :
                 {glyph.width, glyph.height, glyph.s1, glyph.t1, glyph.s2, glyph.t2}) {
                putWord(result, std::bit_cast<std::uint32_t>(value));
            }
        }
        result.insert(result.end(), texels.begin(), texels.end());
        return result;
    }
};

// Gives the 16 texel bytes 16 different values, so a shifted or swapped byte shows in a
// comparison: 5, 25 and so on up to 245, then the cast wraps 265 to 9, followed by 29 and 49.
FontFile goodFont() {
    FontFile file;
    for (int i = 0; i < file.textureWidth * file.textureHeight * 2; ++i) {
        file.texels.push_back(static_cast<std::uint8_t>(i * 20 + 5));
    }
    return file;
}

class FontLoad : public GlTest {
protected:
    // The file is written by its full path but loaded by its bare name, so this relies on relative
    // names being looked up in the scratch directory.
    bool load(const Bytes& bytes) {
        writeFile(scratch.path() / "test.glf", bytes);
        return loadFont(font, "test.glf", FONT_TEXTURE_NAME, messages);
    }

    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
    Font font;
};

TEST_F(FontLoad, LoadsHeaderGlyphsAndTexture) {
    const FontFile file = goodFont();
    ASSERT_TRUE(load(file.bytes()));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(font.textureName, FONT_TEXTURE_NAME) << "the file's texture name is replaced";
    EXPECT_EQ(font.textureWidth, 4);
    EXPECT_EQ(font.textureHeight, 2);
    EXPECT_EQ(font.firstChar, 'A');
    EXPECT_EQ(font.lastChar, 'C');
    ASSERT_NE(font.glyphs, nullptr);
    EXPECT_EQ(font.glyphs[1].width, 3.0f);
    EXPECT_EQ(font.glyphs[2].s1, 0.75f);

    EXPECT_EQ(textureLevel(FONT_TEXTURE_NAME, GL_LUMINANCE_ALPHA, 2), file.texels);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);

    freeFont(font);
    EXPECT_EQ(font.glyphs, nullptr);
}

TEST_F(FontLoad, OddTextureWidthArrivesIntact) {
    // Rows of 3 x 2 bytes are not a multiple of four bytes long.
    FontFile file = goodFont();
    file.textureWidth = 3;
    // The 16 bytes shrink to 12, in rows of 6. With GL's default unpack alignment of 4 the second
    // row would be read from byte 8 instead of byte 6, so the upload has to work with a tighter
    // alignment.
    file.texels.resize(3 * 2 * 2, 200);
    file.texels[11] = 9;
    ASSERT_TRUE(load(file.bytes()));
    EXPECT_EQ(textureLevel(FONT_TEXTURE_NAME, GL_LUMINANCE_ALPHA, 2), file.texels);
}

TEST_F(FontLoad, MissingFileFailsQuietly) {
    EXPECT_FALSE(loadFont(font, "absent.glf", FONT_TEXTURE_NAME, messages));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(font.glyphs, nullptr);
}

// A folder is a file that cannot be opened, as it is on Windows: no message about its size.
TEST_F(FontLoad, AFolderInPlaceOfTheFileFailsQuietly) {
    // Loads a good font first, so that the null glyphs at the end show that the old font is given
    // up even when the new file cannot be opened.
    ASSERT_TRUE(load(goodFont().bytes()));
    std::filesystem::create_directory(scratch.path() / "roman.glf");
    EXPECT_FALSE(loadFont(font, "roman.glf", FONT_TEXTURE_NAME, messages));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(font.glyphs, nullptr);
}

TEST_F(FontLoad, DamagedFilesAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const auto altered = [](auto change) {
        FontFile file = goodFont();
        change(file);
        return file.bytes();
    };
    const Bytes good = goodFont().bytes();
    // The cuts fall into each part of the layout: 20 bytes lack the sixth header word, 24 + 48 + 5
    // = 77 end five bytes into the third glyph, and dropping one byte leaves 15 of the 16 texel
    // bytes.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"header cut short", Bytes(good.begin(), good.begin() + 20)},
        {"glyph table cut short", Bytes(good.begin(), good.begin() + 24 + 2 * 24 + 5)},
        {"texels cut short", Bytes(good.begin(), good.end() - 1)},
        {"zero width", altered([](FontFile& f) { f.textureWidth = 0; })},
        {"negative height", altered([](FontFile& f) { f.textureHeight = -2; })},
        {"absurd width", altered([](FontFile& f) { f.textureWidth = 1 << 20; })},
        {"width times height overflows", altered([](FontFile& f) {
             f.textureWidth = INT_MAX;
             f.textureHeight = INT_MAX;
         })},
        {"range backwards", altered([](FontFile& f) { f.lastChar = 'A' - 1; })},
        {"absurd range", altered([](FontFile& f) { f.lastChar = 1 << 24; })},
        {"range overflowing an int", altered([](FontFile& f) {
             // The character count, last - first + 1, is 2^32 here and does not fit an int; for
             // the backwards range above it is 0.
             f.firstChar = INT_MIN;
             f.lastChar = INT_MAX;
         })},
        {"glyph that is not a number",
         altered([](FontFile& f) { f.glyphs[1].width = std::numeric_limits<float>::quiet_NaN(); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A font loaded before is released, not left half replaced.
        ASSERT_TRUE(load(good));
        // Drops what earlier loads reported, so the single message counted below belongs to this
        // case.
        messages.messages.clear();
        EXPECT_FALSE(load(c.bytes));
        EXPECT_EQ(font.glyphs, nullptr);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
        EXPECT_EQ(messages.messages[0].text.rfind("Font file test.glf is damaged: ", 0), 0u)
            << messages.messages[0].text;

        Font parsed;
        Bytes texels;
        std::string problem;
        // The same bytes go straight to the parser, without a file or a message box: it has to
        // refuse them by itself, give a reason and leave no glyph array behind.
        EXPECT_FALSE(readFont(c.bytes.data(), c.bytes.size(), parsed, texels, problem));
        EXPECT_FALSE(problem.empty());
        EXPECT_EQ(parsed.glyphs, nullptr);
    }
}

// Text drawn in window coordinates (one unit per pixel, y up) with a font whose texels are fully
// covered, so that every quad shows as a solid block.
class TextDrawing : public GlTest {
protected:
    // The base SetUp creates the context that loadFont needs. The glyphs are 10, 30 and 20 wide
    // and 8 high, and each is mapped to the whole texture, which is solid.
    void SetUp() override {
        GlTest::SetUp();
        FontFile file = goodFont();
        file.glyphs = {{10, 8, 0, 0, 1, 1}, {30, 8, 0, 0, 1, 1}, {20, 8, 0, 0, 1, 1}};
        file.texels.assign(file.texels.size(), 255);
        writeFile(scratch.path() / "solid.glf", file.bytes());
        ASSERT_TRUE(loadFont(font, "solid.glf", FONT_TEXTURE_NAME, messages));
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, gl.width(), 0, gl.height(), -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glColor3f(1, 1, 1);
    }

    void draw(const char* string, float x, float y) {
        beginText(text, font);
        drawText(text, string, x, y, 0);
        endText(text);
        glFinish();
    }

    // Columns of row y that are lit, as [first, last + 1); {0, 0} when none.
    std::pair<int, int> litSpan(int y) const {
        // Tests the red byte alone, which is enough for white on black. Dark columns between the
        // first and last lit ones do not show in the result.
        int first = -1;
        int last = -1;
        for (int x = 0; x < gl.width(); ++x) {
            if (gl.pixels()[(static_cast<std::size_t>(y) * gl.width() + x) * 4] > 128) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
        return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
    }

    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
    Font font;
    TextState text;
};

TEST_F(TextDrawing, CharactersAdvanceByTheirOwnWidth) {
    draw("ABC", 20, 100);
    // 10 + 30 + 20 = 60 columns from 20 end at 80. The quads hang 8 down from y = 100 and cover
    // rows 92 to 99: 96 is inside, 103 above and 91 just below.
    EXPECT_EQ(litSpan(96), (std::pair{20, 80}));
    EXPECT_EQ(litSpan(103), (std::pair{0, 0})) << "the string hangs down from its top edge";
    EXPECT_EQ(litSpan(91), (std::pair{0, 0}));

    glClear(GL_COLOR_BUFFER_BIT);
    draw("CA", 20, 50);
    EXPECT_EQ(litSpan(46), (std::pair{20, 50}));
}

TEST_F(TextDrawing, CharactersOutsideTheFontAreSkipped) {
    // The literal is split because B is a hex digit and would otherwise join the \x01 escape. A
    // and B alone take 10 + 30 columns and end at 60; a skipped character that still advanced
    // would move that end.
    draw("A\x7f z\xe9\x01"
         "B",
         20, 100);
    EXPECT_EQ(litSpan(96), (std::pair{20, 60}));
}

TEST_F(TextDrawing, EmptyStringAndUnboundTextDrawNothing) {
    draw("", 20, 100);
    // The draw above ended with endText, which cleared the current font, so this call must do
    // nothing. Beginning with a font that was not loaded has to have the same effect.
    drawText(text, "ABC", 20, 60, 0);
    Font unloaded;
    beginText(text, unloaded);
    EXPECT_EQ(text.currentFont, nullptr);
    drawText(text, "ABC", 20, 30, 0);
    endText(text);
    glFinish();
    for (int y = 0; y < gl.height(); ++y) {
        EXPECT_EQ(litSpan(y), (std::pair{0, 0})) << "row " << y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextDrawing, BeginAndEndTextBracketTheCurrentFont) {
    beginText(text, font);
    EXPECT_EQ(text.currentFont, &font);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, FONT_TEXTURE_NAME);
    endText(text);
    EXPECT_EQ(text.currentFont, nullptr);
}

// The HUD under the scene's projection on a 16:9 frame, with a font whose every printable
// character is a solid block one unit wide.
class HudDrawing : public GlTest {
protected:
    // Creates its own 640 x 360 context instead of the square one of the base class. Characters 32
    // to 126 need 95 glyphs; at one unit each, a line is as wide as its character count.
    void SetUp() override {
        ASSERT_TRUE(gl.create(WIDTH, HEIGHT));
        FontFile file;
        file.firstChar = 32;
        file.lastChar = 126;
        file.glyphs.assign(95, Glyph{1, 1.5f, 0, 0, 1, 1});
        file.texels.assign(static_cast<std::size_t>(file.textureWidth) * file.textureHeight * 2,
                           255);
        writeFile(scratch.path() / "blocks.glf", file.bytes());
        ASSERT_TRUE(loadFont(font, "blocks.glf", FONT_TEXTURE_NAME, messages));

        glViewport(0, 0, WIDTH, HEIGHT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, static_cast<double>(WIDTH) / HEIGHT, 0.8, 500.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(3, 4, 5); // a camera view the HUD must ignore and keep
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
    }

    // Clears on every call, so a short line drawn after a longer one does not keep the old tail.
    // The background's blue, about 77 of 255, keeps it from passing as green.
    void drawFrame(int framesPerSecond) {
        glClearColor(0.2f, 0.1f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawHud(font, text, framesPerSecond);
        glFinish();
    }

    // Window column of eye-space x at the HUD's depth.
    static int column(float x) {
        // Half the 45 degree view angle at depth 100 gives a half height of about 41.4 units, and
        // times 640 / 360 a half width of about 73.6. So x = -52 lands on column (1 - 52 / 73.6) *
        // 320, about 94.
        const float halfWidth = 100.0f * std::tan(22.5f * 3.14159265f / 180.0f) * WIDTH / HEIGHT;
        return static_cast<int>(std::lround((x / halfWidth + 1.0f) * 0.5f * WIDTH));
    }
    // Window row (from the bottom) of eye-space y at the HUD's depth.
    static int row(float y) {
        const float halfHeight = 100.0f * std::tan(22.5f * 3.14159265f / 180.0f);
        return static_cast<int>(std::lround((y / halfHeight + 1.0f) * 0.5f * HEIGHT));
    }

    const std::uint8_t* pixel(int x, int y) const {
        return &gl.pixels()[(static_cast<std::size_t>(y) * WIDTH + x) * 4];
    }
    bool green(int x, int y) const {
        const std::uint8_t* p = pixel(x, y);
        return p[1] > 200 && p[0] < 60 && p[2] < 60;
    }
    // Number of green pixels in row y, and the last green column.
    std::pair<int, int> greenRow(int y) const {
        int count = 0;
        int last = -1;
        for (int x = 0; x < WIDTH; ++x) {
            if (green(x, y)) {
                ++count;
                last = x;
            }
        }
        return {count, last};
    }

    static constexpr int WIDTH = 640;
    static constexpr int HEIGHT = 360;
    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
    Font font;
    TextState text;
};

TEST_F(HudDrawing, FourGreenLinesInTheTopLeftCorner) {
    drawFrame(60);
    // Each line is as many units long as it has characters, starting at x = -52.
    struct Line {
        float top;
        int characters;
    };
    const Line lines[] = {{40, 24}, {38, 8}, {34, 29}, {30, 15}};
    for (const Line& line : lines) {
        SCOPED_TRACE(line.top);
        // The glyphs are 1.5 units high and hang from the top, so 0.75 below it is the middle of
        // the line: y = 39.25, or row 351, for the first one.
        const int middle = row(line.top - 0.75f);
        const auto [count, last] = greenRow(middle);
        EXPECT_GT(count, 0);
        EXPECT_NEAR(last, column(-52.0f + line.characters), 2);
        EXPECT_TRUE(green(column(-52.0f) + 2, middle));
        EXPECT_FALSE(green(column(-52.0f) - 3, middle));
    }
    // Nothing below the last line, and the background stays where there is no text.
    for (int y = 0; y < row(28); ++y) {
        EXPECT_EQ(greenRow(y).first, 0) << "row " << y;
    }
    const std::uint8_t* background = pixel(WIDTH - 1, HEIGHT - 1);
    EXPECT_NEAR(background[0], 51, 2);
    EXPECT_NEAR(background[2], 77, 2);
}

TEST_F(HudDrawing, FrameRateLineShowsTheNumber) {
    drawFrame(7);
    const int middle = row(38.0f - 0.75f);
    EXPECT_NEAR(greenRow(middle).second, column(-52.0f + 7), 2) << "\"FPS = 7\"";
    drawFrame(12345);
    EXPECT_NEAR(greenRow(middle).second, column(-52.0f + 11), 2) << "\"FPS = 12345\"";
    drawFrame(-3);
    EXPECT_NEAR(greenRow(middle).second, column(-52.0f + 8), 2) << "\"FPS = -3\"";
    // The other lines do not move.
    EXPECT_NEAR(greenRow(row(40.0f - 0.75f)).second, column(-52.0f + 24), 2);
}

TEST_F(HudDrawing, LeavesTheStateItPromises) {
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    drawFrame(60);
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        // The matrix has to come back exactly, as saving and restoring it does; undoing a
        // translation with its opposite could leave rounding errors.
        EXPECT_EQ(before[i], after[i]);
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint factor = 0;
    // GL starts with a destination factor of GL_ZERO and the fixture sets no blend function, so
    // the pair checked here is one the engine's code leaves behind.
    glGetIntegerv(GL_BLEND_SRC, &factor);
    EXPECT_EQ(factor, GL_ONE);
    glGetIntegerv(GL_BLEND_DST, &factor);
    EXPECT_EQ(factor, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(text.currentFont, nullptr);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(HudDrawing, WithoutAFontDrawsNothing) {
    freeFont(font);
    drawFrame(60);
    for (int y = 0; y < HEIGHT; ++y) {
        EXPECT_EQ(greenRow(y).first, 0) << "row " << y;
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

} // namespace
