/*
 * Reads bitmap fonts from files and draws text with them as textured quads. loadFont reads the
 * file into memory, has readFont check and decode it, uploads the texels to the caller's texture
 * and only then fills the Font. Drawing goes through a TextState: beginText selects the font and
 * binds its texture, drawText emits one quad for each covered character, and endText deselects the
 * font. Loading and drawing need a current OpenGL context.
 */
#include "render/Font.h"

#include "files/Folder.h"
#include "files/LittleEndian.h"
#include "platform/MessageBox.h"

#include <GL/gl.h>

#include <bit>
#include <cmath>
#include <fstream>

namespace {

// The largest file a font within the bounds can be.
constexpr std::uint64_t MAX_FONT_FILE_BYTES =
    FONT_HEADER_SIZE + std::uint64_t{MAX_FONT_GLYPHS} * FONT_GLYPH_SIZE +
    std::uint64_t{MAX_FONT_TEXTURE_SIZE} * MAX_FONT_TEXTURE_SIZE * 2;

int readInt(const std::uint8_t* bytes) {
    return std::bit_cast<std::int32_t>(readLittleEndianWord(bytes));
}

float readFloat(const std::uint8_t* bytes) {
    return std::bit_cast<float>(readLittleEndianWord(bytes));
}

bool finite(const Glyph& glyph) {
    return std::isfinite(glyph.width) && std::isfinite(glyph.height) && std::isfinite(glyph.s1) &&
           std::isfinite(glyph.t1) && std::isfinite(glyph.s2) && std::isfinite(glyph.t2);
}

} // namespace

// The font and texels are emptied first and filled only after every check has passed, so a failure
// leaves both empty and the reason in problem.
bool readFont(const std::uint8_t* bytes, std::size_t size, Font& font,
              std::vector<std::uint8_t>& texels, std::string& problem) {
    font = Font{};
    texels.clear();
    if (size < FONT_HEADER_SIZE) {
        problem = "it is shorter than its header";
        return false;
    }
    const int textureName = readInt(bytes);
    const int textureWidth = readInt(bytes + 4);
    const int textureHeight = readInt(bytes + 8);
    const int firstChar = readInt(bytes + 12);
    const int lastChar = readInt(bytes + 16);
    if (textureWidth <= 0 || textureWidth > MAX_FONT_TEXTURE_SIZE || textureHeight <= 0 ||
        textureHeight > MAX_FONT_TEXTURE_SIZE) {
        problem = "its texture size " + std::to_string(textureWidth) + " x " +
                  std::to_string(textureHeight) + " is out of range";
        return false;
    }
    // 64 bits: the difference of two arbitrary ints does not fit in one.
    const std::int64_t glyphCount = std::int64_t{lastChar} - firstChar + 1;
    // Both ends count: characters 32 to 126 make 126 - 32 + 1 = 95 glyphs. A last character before
    // the first gives less than 1 and is refused.
    if (glyphCount < 1 || glyphCount > MAX_FONT_GLYPHS) {
        problem = "its character range " + std::to_string(firstChar) + " to " +
                  std::to_string(lastChar) + " is out of range";
        return false;
    }
    const std::uint64_t glyphBytes = static_cast<std::uint64_t>(glyphCount) * FONT_GLYPH_SIZE;
    // Each texel has two bytes, so 256 x 128 takes 65536. Starting from a 64-bit 2 keeps the whole
    // product in 64 bits.
    const std::uint64_t texelBytes = std::uint64_t{2} * textureWidth * textureHeight;
    // The sizes are subtracted step by step, each only after the check before it has shown that it
    // fits, so the unsigned differences cannot wrap.
    if (size - FONT_HEADER_SIZE < glyphBytes) {
        problem = "it ends inside its glyph table";
        return false;
    }
    if (size - FONT_HEADER_SIZE - glyphBytes < texelBytes) {
        problem = "it ends inside its texture";
        return false;
    }

    auto glyphs = std::make_unique<Glyph[]>(static_cast<std::size_t>(glyphCount));
    const std::uint8_t* record = bytes + FONT_HEADER_SIZE;
    for (std::int64_t i = 0; i < glyphCount; ++i, record += FONT_GLYPH_SIZE) {
        Glyph& glyph = glyphs[i];
        glyph = {readFloat(record),      readFloat(record + 4),  readFloat(record + 8),
                 readFloat(record + 12), readFloat(record + 16), readFloat(record + 20)};
        // One infinite or NaN width would spoil the position of every character drawn after it.
        if (!finite(glyph)) {
            problem = "the glyph of character " + std::to_string(firstChar + i) +
                      " holds a value that is not a number";
            return false;
        }
    }
    const std::uint8_t* const texelStart = bytes + FONT_HEADER_SIZE + glyphBytes;
    texels.assign(texelStart, texelStart + texelBytes);

    font.textureName = textureName;
    font.textureWidth = textureWidth;
    font.textureHeight = textureHeight;
    font.firstChar = firstChar;
    font.lastChar = lastChar;
    font.glyphs = std::move(glyphs);
    return true;
}

// The old font is freed first, so after any failure the font has no glyphs and beginText will not
// select it. A file that cannot be opened fails without a message; a damaged one is reported.
bool loadFont(Font& font, const char* fileName, int textureName, MessageBoxes& messages) {
    freeFont(font);
    std::ifstream file;
    // On some systems a folder can be opened as a stream, so it is ruled out beforehand.
    if (!isFolder(fileName)) {
        file.open(fileName, std::ios::binary | std::ios::ate);
    }
    if (!file.is_open()) {
        return false;
    }
    const auto reportDamage = [&](const std::string& problem) {
        messages.show("Font file " + std::string(fileName) + " is damaged: " + problem + ".",
                      "Error", MessageIcon::Error);
    };
    const std::streamoff fileSize = file.tellg();
    // The size is limited before the buffer is allocated. The file was opened at its end, which
    // makes tellg its size, or -1 on failure.
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) > MAX_FONT_FILE_BYTES) {
        reportDamage("it is larger than any font can be");
        return false;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(fileSize));
    file.seekg(0, std::ios::beg);
    file.read(reinterpret_cast<char*>(bytes.data()), fileSize);
    // After a short read only the bytes received remain, and readFont's size checks decide about
    // them.
    bytes.resize(static_cast<std::size_t>(file.gcount()));

    Font loaded;
    std::vector<std::uint8_t> texels;
    std::string problem;
    if (!readFont(bytes.data(), bytes.size(), loaded, texels, problem)) {
        reportDamage(problem);
        return false;
    }
    // The caller's texture name replaces the one stored in the file.
    loaded.textureName = textureName;

    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureName));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // This mode belongs to the texture environment, not the texture, so it stays set for later
    // drawing. It multiplies the texels by the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Rows of two-byte texels need not be a multiple of four bytes long.
    GLint unpackAlignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, 2, loaded.textureWidth, loaded.textureHeight, 0,
                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);

    font = std::move(loaded);
    return true;
}

void freeFont(Font& font) {
    font.glyphs.reset();
}

void beginText(TextState& text, const Font& font) {
    // Only the address is kept: the font must not be moved, freed or reloaded until endText.
    text.currentFont = font.glyphs != nullptr ? &font : nullptr;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(font.textureName));
}

void endText(TextState& text) {
    text.currentFont = nullptr;
}

void drawText(const TextState& text, const char* string, float x, float y, float z) {
    const Font* const font = text.currentFont;
    if (font == nullptr) {
        return;
    }
    const int glyphCount = font->lastChar - font->firstChar + 1;
    glBegin(GL_QUADS);
    for (const char* character = string; *character != '\0'; ++character) {
        // Bytes from 128 up count as negative: 0xE9 is -23. A font starting at 32 gives index -55
        // and skips it; one starting at -128 gives 105.
        const int index = static_cast<signed char>(*character) - font->firstChar;
        // A character the font does not cover has no glyph to draw or advance by.
        if (index < 0 || index >= glyphCount) {
            continue;
        }
        const Glyph& glyph = font->glyphs[index];
        // The corners run from top left down and round to top right; y is the top edge of the
        // text.
        glTexCoord2f(glyph.s1, glyph.t1);
        glVertex3f(x, y, z);
        glTexCoord2f(glyph.s1, glyph.t2);
        glVertex3f(x, y - glyph.height, z);
        glTexCoord2f(glyph.s2, glyph.t2);
        glVertex3f(x + glyph.width, y - glyph.height, z);
        glTexCoord2f(glyph.s2, glyph.t1);
        glVertex3f(x + glyph.width, y, z);
        // The next glyph starts where this one ends. x is the function's own copy, so the caller
        // does not learn the final position.
        x += glyph.width;
    }
    glEnd();
}
