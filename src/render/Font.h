// Texture fonts: one luminance-alpha texture holding every character and a table giving each
// character's quad size and its rectangle in the texture. Text is drawn as one quad per
// character, with the current colour, blending and texture environment deciding its look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class MessageBoxes;

struct Glyph {
    // Quad width in drawing units; also the advance to the next character.
    float width;
    // Quad height in drawing units.
    float height;
    // Texture rectangle: left, top, right, bottom.
    float s1;
    float t1;
    float s2;
    float t2;
};

struct Font {
    // OpenGL texture name of the font texture.
    int textureName = 0;
    int textureWidth = 0;
    int textureHeight = 0;
    // Character codes of the first and last glyph.
    int firstChar = 0;
    int lastChar = 0;
    // lastChar - firstChar + 1 glyphs; null while no font is loaded.
    std::unique_ptr<Glyph[]> glyphs;
};

// The fixed texture name of the HUD font.
inline constexpr int FONT_TEXTURE_NAME = 600;

// Bounds on what a font file may announce: a texture side of at most 4096 texels, and at most
// one glyph for every value of a byte.
inline constexpr int MAX_FONT_TEXTURE_SIZE = 4096;
inline constexpr int MAX_FONT_GLYPHS = 256;
// Header of a font file: texture name, width, height, first and last character, table reference.
inline constexpr std::size_t FONT_HEADER_SIZE = 24;
inline constexpr std::size_t FONT_GLYPH_SIZE = 24;

// The font drawText uses: set between beginText and endText only.
struct TextState {
    const Font* currentFont = nullptr;
};

// Decodes size bytes of a font file into font (its textureName left as the file has it) and its
// texels (two bytes each, luminance and alpha, first row at t = 0). A file that is short,
// announces absurd sizes or a glyph range running backwards is refused with the reason in
// problem; font is then left without glyphs.
bool readFont(const std::uint8_t* bytes, std::size_t size, Font& font,
              std::vector<std::uint8_t>& texels, std::string& problem);

// Loads a font file and creates its texture under textureName. A file that cannot be opened
// gives false without a message (no text is drawn then); a damaged one gives false after a
// message naming the file and the damage.
bool loadFont(Font& font, const char* fileName, int textureName, MessageBoxes& messages);

// Releases the glyph table; the texture lives as long as the context.
void freeFont(Font& font);

// Makes font the one drawText uses, if it is loaded, and binds its texture.
void beginText(TextState& text, const Font& font);
void endText(TextState& text);

// Draws a NUL-terminated string with its top-left corner at (x, y, z) of the current modelview
// space. Characters the font has no glyph for are skipped; nothing is drawn outside a
// beginText ... endText bracket.
void drawText(const TextState& text, const char* string, float x, float y, float z);
