#include "RomanFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

constexpr int FIRST_CHAR = 32;
constexpr int LAST_CHAR = 126;
// Rasterising size: large enough to stay crisp on a 1080-line screen, where the HUD's line is
// about 26 pixels high.
constexpr int PIXEL_SIZE = 30;
// A glyph quad is one line of text high; the HUD sets its first two lines this far apart.
constexpr float LINE_HEIGHT_UNITS = 2.0f;
constexpr int TEXTURE_WIDTH = 512;
// Empty texels around every glyph so that linear filtering never picks up a neighbour.
constexpr int PADDING = 2;

struct GlyphRecord {
    float width;
    float height;
    float s1;
    float t1;
    float s2;
    float t2;
};

// The FreeType library and one face, released together.
class Face {
public:
    Face() = default;
    // One owner for the handles: a copy would release them twice.
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    bool open(const std::string& path, std::string& error) {
        if (FT_Init_FreeType(&library) != 0) {
            error = "FreeType cannot start";
            return false;
        }
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            error = "cannot read the font face " + path;
            return false;
        }
        if (FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE) != 0) {
            error = "the font face " + path + " has no size " + std::to_string(PIXEL_SIZE);
            return false;
        }
        return true;
    }

    FT_Face get() const { return face; }

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

void putWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putInt(std::vector<std::uint8_t>& bytes, int value) {
    putWord(bytes, static_cast<std::uint32_t>(value));
}

void putFloat(std::vector<std::uint8_t>& bytes, float value) {
    putWord(bytes, std::bit_cast<std::uint32_t>(value));
}

int roundedPixels(FT_Pos value) {
    return static_cast<int>((value + 32) >> 6);
}

} // namespace

bool writeRomanFont(const std::string& facePath, const std::string& outputPath,
                    std::string& error) {
    Face face;
    if (!face.open(facePath, error)) {
        return false;
    }
    const FT_Size_Metrics& metrics = face.get()->size->metrics;
    const int ascender = roundedPixels(metrics.ascender);
    const int lineHeight = ascender - roundedPixels(metrics.descender);
    const float unitsPerPixel = LINE_HEIGHT_UNITS / lineHeight;

    // Lay the cells out in rows first: one cell per character, as wide as its advance.
    struct Cell {
        int x;
        int y;
        int advance;
    };
    std::vector<Cell> cells;
    int cursorX = PADDING;
    int cursorY = PADDING;
    for (int code = FIRST_CHAR; code <= LAST_CHAR; ++code) {
        if (FT_Load_Char(face.get(), static_cast<FT_ULong>(code), FT_LOAD_DEFAULT) != 0) {
            error = "the font face has no glyph for character " + std::to_string(code);
            return false;
        }
        const int advance = roundedPixels(face.get()->glyph->advance.x);
        if (cursorX + advance + PADDING > TEXTURE_WIDTH) {
            cursorX = PADDING;
            cursorY += lineHeight + PADDING;
        }
        cells.push_back({cursorX, cursorY, advance});
        cursorX += advance + PADDING;
    }
    const int textureHeight =
        static_cast<int>(std::bit_ceil(static_cast<unsigned>(cursorY + lineHeight + PADDING)));

    // Two bytes per texel, luminance and alpha, both the glyph's coverage: the luminance is
    // premultiplied, as the HUD's GL_ONE / GL_ONE_MINUS_SRC_ALPHA blend expects.
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(TEXTURE_WIDTH) * textureHeight * 2);
    std::vector<GlyphRecord> glyphs;
    for (int code = FIRST_CHAR; code <= LAST_CHAR; ++code) {
        const Cell& cell = cells[code - FIRST_CHAR];
        if (FT_Load_Char(face.get(), static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            error = "cannot rasterise character " + std::to_string(code);
            return false;
        }
        const FT_GlyphSlotRec* slot = face.get()->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Ink that overhangs the advance (the hook of a j) is cut off: the quad is the advance.
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = ascender - slot->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= lineHeight) {
                continue;
            }
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int x = slot->bitmap_left + static_cast<int>(column);
                if (x < 0 || x >= cell.advance) {
                    continue;
                }
                const std::uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
                const std::size_t texel =
                    (static_cast<std::size_t>(cell.y + y) * TEXTURE_WIDTH + cell.x + x) * 2;
                texels[texel] = coverage;
                texels[texel + 1] = coverage;
            }
        }
        glyphs.push_back({cell.advance * unitsPerPixel, lineHeight * unitsPerPixel,
                          static_cast<float>(cell.x) / TEXTURE_WIDTH,
                          static_cast<float>(cell.y) / textureHeight,
                          static_cast<float>(cell.x + cell.advance) / TEXTURE_WIDTH,
                          static_cast<float>(cell.y + lineHeight) / textureHeight});
    }

    std::vector<std::uint8_t> bytes;
    putInt(bytes, 0); // texture name: the loader assigns its own
    putInt(bytes, TEXTURE_WIDTH);
    putInt(bytes, textureHeight);
    putInt(bytes, FIRST_CHAR);
    putInt(bytes, LAST_CHAR);
    putInt(bytes, 0); // glyph table reference: unused in the file
    for (const GlyphRecord& glyph : glyphs) {
        for (const float value :
             {glyph.width, glyph.height, glyph.s1, glyph.t1, glyph.s2, glyph.t2}) {
            putFloat(bytes, value);
        }
    }
    bytes.insert(bytes.end(), texels.begin(), texels.end());

    std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        error = "cannot write " + outputPath;
        return false;
    }
    return true;
}
