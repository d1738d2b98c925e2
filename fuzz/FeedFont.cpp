/*
 * Reads each input as a font twice, once from memory and once through a file with the same bytes,
 * and aborts when the results disagree or break a rule. The memory read is checked for its limits,
 * sizes and finite glyphs, or for a clean refusal. The file read also uploads a texture, so a GL
 * context is made current before it, and the texture's size is then asked back from GL.
 */
#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "platform/osmesa/OsMesaContext.h"
#include "render/Font.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// loadFont uploads the texture, so it runs in a small off-screen context made once per process.
void makeContextCurrent() {
    // The static context outlives the call: the first input creates it, and later ones find it
    // valid and skip creation.
    static OsMesaContext context;
    if (!context.valid()) {
        feedCheck(context.create(16, 16), "an off-screen GL context can be made");
    }
}

bool finite(const Glyph& glyph) {
    return std::isfinite(glyph.width) && std::isfinite(glyph.height) && std::isfinite(glyph.s1) &&
           std::isfinite(glyph.t1) && std::isfinite(glyph.s2) && std::isfinite(glyph.t2);
}

void checkDecoded(std::size_t size, const Font& font, const std::vector<std::uint8_t>& texels) {
    feedCheck(font.glyphs != nullptr, "a font read has glyphs");
    feedCheck(font.textureWidth > 0 && font.textureWidth <= MAX_FONT_TEXTURE_SIZE &&
                  font.textureHeight > 0 && font.textureHeight <= MAX_FONT_TEXTURE_SIZE,
              "a font read has a texture size within the limits");
    // Widened before the subtraction, so that extreme character codes cannot overflow: 32 to 126
    // gives 95, and a last code below the first gives 0 or less, which the next check rejects.
    // That check also bounds the glyph loop below.
    const long long glyphCount = static_cast<long long>(font.lastChar) - font.firstChar + 1;
    feedCheck(glyphCount >= 1 && glyphCount <= MAX_FONT_GLYPHS,
              "a font read has 1 to MAX_FONT_GLYPHS glyphs");
    // Starting from a size_t keeps the whole product in that type; a 128 × 64 texture needs 16384
    // bytes.
    const std::size_t texelBytes = std::size_t{2} * font.textureWidth * font.textureHeight;
    feedCheck(texels.size() == texelBytes, "a font read has two bytes for every texel");
    // Bytes left over after the texels are allowed; only a file too short for its own counts
    // breaks this.
    feedCheck(FONT_HEADER_SIZE + glyphCount * FONT_GLYPH_SIZE + texelBytes <= size,
              "a font read was all in the file");
    for (long long i = 0; i < glyphCount; ++i) {
        feedCheck(finite(font.glyphs[i]), "every glyph of a font read is finite");
    }
}

// The texture loadFont made has the font's size, and the upload raised no GL error.
void checkTexture(const Font& font) {
    feedCheck(font.textureName == FONT_TEXTURE_NAME, "a loaded font has the name it was given");
    GLint width = 0;
    GLint height = 0;
    glBindTexture(GL_TEXTURE_2D, FONT_TEXTURE_NAME);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    feedCheck(width == font.textureWidth && height == font.textureHeight,
              "the font texture has the font's size");
    // GL keeps an error until it is asked for, so this catches one raised by the upload as well as
    // by the queries above.
    feedCheck(glGetError() == GL_NO_ERROR, "loading a font raises no GL error");
}

} // namespace

void feedFont(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-font");
    makeContextCurrent();

    Font read;
    std::vector<std::uint8_t> texels;
    std::string problem;
    const bool readFromMemory = readFont(bytes, size, read, texels, problem);
    if (readFromMemory) {
        checkDecoded(size, read, texels);
    } else {
        feedCheck(read.glyphs == nullptr, "a refused font has no glyphs");
        feedCheck(!problem.empty(), "a refused font is given a reason");
    }

    file.write(bytes, size);
    KeptMessageBoxes messages;
    Font loaded;
    const bool readFromFile = loadFont(loaded, file.path().c_str(), FONT_TEXTURE_NAME, messages);
    // Once both results agree, passing the early return below means that the memory read succeeded
    // too, so its fields can be compared at the end.
    feedCheck(readFromFile == readFromMemory, "memory and file give the same result");
    if (!readFromFile) {
        feedCheck(loaded.glyphs == nullptr, "a font that failed to load has no glyphs");
        feedCheck(messages.texts.size() == 1, "a damaged font shows one message");
        return;
    }
    feedCheck(messages.texts.empty(), "a font loaded shows no message");
    checkTexture(loaded);
    feedCheck(loaded.textureWidth == read.textureWidth &&
                  loaded.textureHeight == read.textureHeight &&
                  loaded.firstChar == read.firstChar && loaded.lastChar == read.lastChar,
              "memory and file give the same font");
}
