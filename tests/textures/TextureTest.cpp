/*
 * Checks the TGA reader, the loader that turns one file into an OpenGL texture, and the loader of
 * the whole texture table. Inputs are built byte by byte, damaged where a case needs it, and
 * passed to the reader as buffers or to the loaders as files in a scratch directory that is also
 * the working directory, so bare file names resolve there. Results are judged by the return value,
 * the recorded message boxes in order, and texels and parameters read back from OpenGL. One list
 * of refused files serves both the reader and the loader tests, so the two must agree on the
 * messages.
 */
#include "render/Texture.h"
#include "render/Tga.h"
#include "support/GlTest.h"
#include "support/RecordingMessageBoxes.h"
#include "textures/TextureFiles.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Expected texts are compared whole, so the spaces around each line break count too.
const std::string NOT_FOUND = "Image file was not found";
const std::string INDEXED = "Image cannot be indexed color. \r\n Convert the image to RGB or RGBA.";
const std::string GREYSCALE =
    "Image cannot be greyscale color. \r\n Convert the image to RGB or RGBA.";
const std::string COMPRESSED =
    "Image cannot be compressed. \r\n Convert the image to an uncompressed format.";
const std::string NO_SIZE = "Image must have a width and height greater than 0";
const std::string BAD_DEPTH = "Image must be 24 or 32 bit";
const std::string LOAD_FAILED = "Image load failed for unknown reason.";

// Returns the shown texts in order and, on the way, checks the caption and icon of each box, so
// comparing the result covers all three.
std::vector<std::string> texts(const RecordingMessageBoxes& messages) {
    std::vector<std::string> result;
    for (const RecordedMessage& message : messages.messages) {
        EXPECT_EQ(message.caption, "Error");
        EXPECT_EQ(message.icon, MessageIcon::Error);
        result.push_back(message.text);
    }
    return result;
}

// Takes its own copy, so the caller's file stays intact for the next case. The offset must lie
// inside the buffer, since the index is not checked.
Bytes withByte(Bytes bytes, std::size_t offset, std::uint8_t value) {
    bytes[offset] = value;
    return bytes;
}

// A size above the current one would pad with zeros instead of cutting.
Bytes truncated(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Starts from a zeroed record and fills in only the name, which is cut to fit the field and stays
// terminated.
Texture namedTexture(const char* fileName) {
    Texture texture{};
    std::snprintf(texture.fileName, sizeof texture.fileName, "%s", fileName);
    return texture;
}

// One refused input. An empty message list means that the reader must refuse without showing
// anything, not that the messages are ignored.
struct RejectedFile {
    const char* name;
    Bytes bytes;
    std::vector<std::string> messages;
};

// Every way the reader refuses a file, with the messages it must show, in order.
std::vector<RejectedFile> rejectedFiles() {
    // The base file is 18 header bytes plus 4 * 4 * 3 = 48 pixel bytes. Most cases change one
    // thing in it, so the refusal has a single cause.
    const Bytes good = countingTga(4, 4, 24);
    // Order of checks matters here. A compressed file cut to five bytes still reports compression,
    // because the type in byte 2 is present, while an uncompressed header cut at twelve bytes is
    // refused silently. A 0 x 0 image at 16 bits must report size first, then depth. The 65535 x
    // 65535 case declares 17,179,344,900 pixel bytes, more than 32 bits can hold, but carries only
    // 16.
    return {
        {"colour-mapped", withByte(good, 2, 1), {INDEXED}},
        {"greyscale", withByte(good, 2, 3), {GREYSCALE}},
        {"compressed colour-mapped", withByte(good, 2, 9), {COMPRESSED}},
        {"run-length compressed", withByte(good, 2, 10), {COMPRESSED}},
        {"compressed and truncated to five bytes",
         truncated(withByte(good, 2, 10), 5),
         {COMPRESSED}},
        {"unknown image type", withByte(good, 2, 33), {}},
        {"ID field", withByte(good, 0, 4), {}},
        {"colour map present", withByte(good, 1, 1), {}},
        {"colour-map length", withByte(good, 5, 16), {}},
        {"x origin", withByte(good, 8, 1), {}},
        {"y origin", withByte(good, 11, 1), {}},
        {"empty file", {}, {}},
        {"two bytes", truncated(good, 2), {}},
        {"header cut after twelve bytes", truncated(good, 12), {}},
        {"header cut after seventeen bytes", truncated(good, 17), {}},
        {"0 x 0 at 16 bits", tgaFile(0, 0, 16, {}), {NO_SIZE, BAD_DEPTH}},
        {"no width", tgaFile(0, 4, 24, {}), {NO_SIZE}},
        {"no height", tgaFile(4, 0, 32, {}), {NO_SIZE}},
        {"16 bits", tgaFile(2, 2, 16, Bytes(8)), {BAD_DEPTH}},
        {"8 bits", tgaFile(2, 2, 8, Bytes(4)), {BAD_DEPTH}},
        {"pixel data one byte short", truncated(good, good.size() - 1), {LOAD_FAILED}},
        {"header without pixels", truncated(good, 18), {LOAD_FAILED}},
        {"65535 x 65535 at 32 bits with four pixels",
         tgaFile(65535, 65535, 32, Bytes(16)),
         {LOAD_FAILED}},
        {"4096 x 4097 at 32 bits", tgaFile(4096, 4097, 32, Bytes(64)), {LOAD_FAILED}},
    };
}

TEST(TgaReader, RejectsEveryMalformedBufferWithItsMessages) {
    for (const RejectedFile& file : rejectedFiles()) {
        SCOPED_TRACE(file.name);
        RecordingMessageBoxes messages;
        TgaImage image;
        EXPECT_FALSE(readTga(file.bytes.data(), file.bytes.size(), image, messages));
        EXPECT_EQ(texts(messages), file.messages);
        // A refusal must leave no pixel buffer behind, including when the header was valid and
        // only the pixels were short.
        EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST(TgaReader, DecodesBufferToRedFirstPixelsInFileRowOrder) {
    for (const int bitsPerPixel : {24, 32}) {
        SCOPED_TRACE(bitsPerPixel);
        // The descriptor is 0, so file order is already bottom row first. At 24 bits the first
        // texel is stored as 1, 8, 15 and must come out as 15, 8, 1.
        const Bytes file = countingTga(3, 2, bitsPerPixel);
        RecordingMessageBoxes messages;
        TgaImage image;
        ASSERT_TRUE(readTga(file.data(), file.size(), image, messages));
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.bitsPerPixel, static_cast<std::uint32_t>(bitsPerPixel));
        const Bytes expected = expectedTexels(file, bitsPerPixel);
        // Comparing vectors checks the length as well: 18 bytes at 24 bits, 24 bytes at 32 bits.
        EXPECT_EQ(Bytes(image.pixels.get(), image.pixels.get() + image.pixelBytes()), expected);
    }
}

TEST(TgaReader, IgnoresAlphaBitsAndTrailingBytes) {
    // The descriptor's count of alpha bits changes nothing (a 32-bit file always has alpha), and
    // a TGA 2.0 footer after the pixels is not part of the image.
    Bytes file = countingTga(2, 2, 32);
    // Sets eight alpha bits and leaves bit 5 clear, so the row order does not change.
    file[17] = 0x08;
    const Bytes footer = {0, 0, 0, 0, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N'};
    file.insert(file.end(), footer.begin(), footer.end());
    RecordingMessageBoxes messages;
    TgaImage image;
    ASSERT_TRUE(readTga(file.data(), file.size(), image, messages));
    // The expected pixels come from a fresh file with descriptor 0 and nothing after the pixels,
    // so neither change may show in the result.
    EXPECT_EQ(Bytes(image.pixels.get(), image.pixels.get() + image.pixelBytes()),
              expectedTexels(countingTga(2, 2, 32), 32));
}

// GoogleTest builds a new fixture for each test, so files and messages carry over only between the
// loop rounds of one test.
class TextureLoad : public GlTest {
protected:
    // Writes bytes to fileName in the scratch directory and loads it with the given sampling.
    bool load(const Bytes& bytes, const TextureParameters& parameters, Texture& texture) {
        // The file is truncated on each write, so a shorter case leaves no bytes of a longer one
        // behind.
        writeFile(scratch.path() / "image.tga", bytes);
        texture = namedTexture("image.tga");
        return loadTexture(texture, parameters, messages);
    }

    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
};

TEST_F(TextureLoad, MissingFileIsNotFound) {
    Texture texture = namedTexture("absent.tga");
    EXPECT_FALSE(loadTextureDefault(texture, messages));
    EXPECT_EQ(texts(messages), std::vector<std::string>{NOT_FOUND});
}

TEST_F(TextureLoad, RejectsEveryMalformedFileWithItsMessages) {
    for (const RejectedFile& file : rejectedFiles()) {
        SCOPED_TRACE(file.name);
        // The recorder is shared by all rounds; without this, messages of earlier cases would be
        // counted against this one.
        messages.messages.clear();
        Texture texture;
        EXPECT_FALSE(load(file.bytes, LEVEL_TEXTURE_PARAMETERS, texture));
        EXPECT_EQ(texts(messages), file.messages);
    }
    // No texture object is left behind by a refused file.
    EXPECT_EQ(glIsTexture(1), GL_FALSE);
}

TEST_F(TextureLoad, TwentyFourBitImageArrivesExactlyWithoutMipmaps) {
    // Three texels of three bytes make rows that are not a multiple of four bytes long.
    const Bytes file = countingTga(3, 2, 24);
    // Without mipmaps or filtering between levels, level 0 can be compared byte for byte with the
    // file, even at 3 x 2.
    const TextureParameters levelZeroOnly{GL_NEAREST, GL_NEAREST, GL_CLAMP, GL_CLAMP, false};
    Texture texture;
    ASSERT_TRUE(load(file, levelZeroOnly, texture));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(texture.width, 3u);
    EXPECT_EQ(texture.height, 2u);
    EXPECT_EQ(texture.bitsPerPixel, 24u);
    // After the upload the record holds no pixels in main memory; the texture object is the only
    // copy checked from here on.
    EXPECT_EQ(texture.pixels, nullptr);
    EXPECT_NE(texture.glName, 0u);
    // A tightly packed row is 9 bytes. Unpacked with an alignment of 4, OpenGL would step 12 bytes
    // per row and skew the second one.
    EXPECT_EQ(textureLevel(texture.glName, GL_RGB, 3), expectedTexels(file, 24));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGB);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // 4 is OpenGL's initial value. The read-back helper changes only the pack alignment, so it
    // cannot disturb this check.
    EXPECT_EQ(alignment, 4) << "the upload leaves the unpack alignment as it found it";
}

TEST_F(TextureLoad, TopOriginImageArrivesBottomRowFirst) {
    // The same three rows, stored from the bottom and, with descriptor bit 5, from the top.
    const Bytes bottomFirst = countingTga(3, 3, 24);
    Bytes topFirst(bottomFirst.begin(), bottomFirst.begin() + TGA_HEADER_SIZE);
    topFirst[17] = 0x20;
    const std::size_t rowBytes = 9;
    // The test comes before the decrement, so the body sees rows 2, 1, 0 and the unsigned counter
    // stops without wrapping in use. Rows are copied from pixel offsets 18, 9 and 0.
    for (std::size_t row = 3; row-- > 0;) {
        const auto start = bottomFirst.begin() + TGA_HEADER_SIZE + row * rowBytes;
        topFirst.insert(topFirst.end(), start, start + rowBytes);
    }
    const TextureParameters levelZeroOnly{GL_NEAREST, GL_NEAREST, GL_CLAMP, GL_CLAMP, false};
    Texture texture;
    ASSERT_TRUE(load(topFirst, levelZeroOnly, texture));
    // Both files describe one picture, so the bottom-first file supplies the expected texels for
    // the top-first one.
    EXPECT_EQ(textureLevel(texture.glName, GL_RGB, 3), expectedTexels(bottomFirst, 24));
}

TEST_F(TextureLoad, ThirtyTwoBitImageKeepsItsAlpha) {
    Bytes pixels;
    for (int i = 0; i < 16; ++i) {
        // Sixteen texels in steps of 17 cover alpha from 0 to 255. Texel 3 is stored as 3, 40,
        // 200, 51 and must read back as 200, 40, 3, 51.
        const std::uint8_t alpha = static_cast<std::uint8_t>(i * 17);
        pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i), 40, 200, alpha});
    }
    const Bytes file = tgaFile(4, 4, 32, pixels);
    Texture texture;
    ASSERT_TRUE(load(file, EFFECT_TEXTURE_PARAMETERS, texture));
    EXPECT_EQ(texture.bitsPerPixel, 32u);
    EXPECT_EQ(textureLevel(texture.glName, GL_RGBA, 4), expectedTexels(file, 32));
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(format, GL_RGBA);
}

TEST_F(TextureLoad, EachParameterSetReachesTheTextureObject) {
    struct Case {
        const char* name;
        TextureParameters parameters;
    };
    const Case cases[] = {{"level", LEVEL_TEXTURE_PARAMETERS},
                          {"effect", EFFECT_TEXTURE_PARAMETERS},
                          {"lightmap", LIGHTMAP_TEXTURE_PARAMETERS}};
    GLuint previousName = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GL_MODULATE is OpenGL's default, so another mode is set first; otherwise the check at
        // the end of the round would pass even if the load never set it.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        Texture texture;
        ASSERT_TRUE(load(countingTga(16, 16, 32), c.parameters, texture));
        // Starting from 0, this also demands a nonzero name in the first round, and a new texture
        // object in each later one.
        EXPECT_NE(texture.glName, previousName);
        previousName = texture.glName;
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture.glName);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
        EXPECT_EQ(value, c.parameters.magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
        EXPECT_EQ(value, c.parameters.minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
        EXPECT_EQ(value, c.parameters.wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &value);
        EXPECT_EQ(value, c.parameters.wrapT);
        // The whole mipmap chain down to 1 x 1.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &value);
        EXPECT_EQ(value, 1);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
        EXPECT_EQ(value, GL_MODULATE);
    }
    // OpenGL keeps an error flag until it is read, so one check after the loop covers all three
    // rounds.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureLoad, DefaultLoadRepeatsAndBuildsMipmaps) {
    writeFile(scratch.path() / "image.tga", countingTga(8, 8, 24));
    Texture texture = namedTexture("image.tga");
    // Nothing is bound afterwards, so the queries below rely on the load leaving its texture
    // bound.
    ASSERT_TRUE(loadTextureDefault(texture, messages));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &value);
    EXPECT_EQ(value, GL_REPEAT);
    // Widths run 8, 4, 2, 1, so level 3 is the last of a full chain.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 3, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1);
}

TEST_F(TextureLoad, NonPowerOfTwoImageIsRescaledForMipmaps) {
    Texture texture;
    ASSERT_TRUE(load(countingTga(5, 3, 24), LEVEL_TEXTURE_PARAMETERS, texture));
    // The record keeps the size given in the file, even though level 0 in OpenGL has another.
    EXPECT_EQ(texture.width, 5u);
    EXPECT_EQ(texture.height, 3u);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, texture.glName);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_GT(width, 0);
    // A power of two shares no bit with the number below it: 4 & 3 is 0, but 5 & 4 is 4. Zero
    // would pass too, hence the check above.
    EXPECT_EQ(width & (width - 1), 0) << "level 0 is a power of two";
}

TEST_F(TextureLoad, ImageMadeByImageMagickLoads) {
    // A 4 x 2 image: one row red, green, blue, white, the other black. Which of the two
    // ImageMagick stores first depends on its version; the texture holds them in file order.
    const std::string command =
        "convert -size 1x1 xc:red xc:lime xc:blue xc:white +append \\( -size 4x1 xc:black \\) "
        "-append -type TrueColor -compress None image.tga 2>/dev/null";
    // The shell inherits the scratch directory as its working directory, so the image lands there.
    // A nonzero status, whether convert is missing or fails, skips the test.
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "ImageMagick's convert is not available";
    }
    Texture texture = namedTexture("image.tga");
    ASSERT_TRUE(loadTexture(texture, GL_NEAREST, GL_NEAREST, GL_CLAMP, GL_CLAMP, false, messages))
        << (messages.messages.empty() ? "" : messages.messages[0].text);
    ASSERT_EQ(texture.width, 4u);
    ASSERT_EQ(texture.height, 2u);
    const Bytes texels = textureLevel(texture.glName, GL_RGB, 3);
    // Reading the file back makes this independent of the row order chosen. The helper skips
    // exactly 18 bytes and takes the rest as pixels, so it suits only a file without an ID field
    // or footer.
    EXPECT_EQ(texels, expectedTexels(readFile(scratch.path() / "image.tga"), 24));
    const Bytes colours = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const Bytes black(12, 0);
    const Bytes firstRow(texels.begin(), texels.begin() + 12);
    const Bytes secondRow(texels.begin() + 12, texels.end());
    EXPECT_TRUE((firstRow == colours && secondRow == black) ||
                (firstRow == black && secondRow == colours));
}

// The index ties a file name to its failure text and its texture record, so both tables must keep
// the order in which the loader fills the records.
const char* const TABLE_FILES[TEXTURE_COUNT] = {
    "floor.tga",       "roof.tga",        "wall.tga",        "tile.tga",      "burndecal.tga",
    "muzzleflash.tga", "impactflash.tga", "bulletdecal.tga", "particle1.tga", "particle2.tga"};
const char* const TABLE_FAILURES[TEXTURE_COUNT] = {
    "Failed to load floor image",        "Failed to load roof image",
    "Failed to load wall image",         "Failed to load tile image",
    "Failed to load burn decal image",   "Failed to load muzzle flash image",
    "Failed to load impact flash image", "Failed to load bullet decal image",
    "Failed to load particle1 image",    "Failed to load particle2 image"};

class TextureTable : public GlTest {
protected:
    void writeAllImages() {
        for (int i = 0; i < TEXTURE_COUNT; ++i) {
            // The first four images are 24-bit and the rest 32-bit; the table test expects the
            // same split in depth and in wrap mode.
            writeFile(scratch.path() / TABLE_FILES[i], countingTga(4, 4, i < 4 ? 24 : 32));
        }
    }

    // Records that no load has touched yet.
    void markUntouched() {
        for (Texture& texture : textures) {
            texture = namedTexture("untouched");
            // A marker value that shows whether a load has replaced the name.
            texture.glName = 9999;
        }
    }

    ScratchDirectory scratch;
    RecordingMessageBoxes messages;
    Texture textures[TEXTURE_COUNT];
};

TEST_F(TextureTable, LoadsAllTenEntriesWithTheirParameters) {
    writeAllImages();
    // Turned off first, so that finding it on afterwards proves the table load enables it.
    glDisable(GL_TEXTURE_2D);
    ASSERT_TRUE(loadTextureTable(textures, messages));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    for (int i = 0; i < TEXTURE_COUNT; ++i) {
        SCOPED_TRACE(TABLE_FILES[i]);
        EXPECT_STREQ(textures[i].fileName, TABLE_FILES[i]);
        EXPECT_EQ(textures[i].bitsPerPixel, i < 4 ? 24u : 32u);
        // Comparing with each earlier entry covers all pairs, so no two entries may share a
        // texture object.
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(textures[i].glName, textures[j].glName);
        }
        GLint wrap = 0;
        glBindTexture(GL_TEXTURE_2D, textures[i].glName);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(wrap, i < 4 ? GL_REPEAT : GL_CLAMP);
    }
}

TEST_F(TextureTable, StopsAtTheFirstMissingEntryWithItsMessage) {
    // A folder of the entry's name is a file that cannot be opened, as it is on Windows.
    for (const bool folder : {false, true}) {
        for (int missing = 0; missing < TEXTURE_COUNT; ++missing) {
            SCOPED_TRACE(std::string(TABLE_FILES[missing]) + (folder ? " as a folder" : " absent"));
            // Restores the entry removed in the previous round, so exactly one is missing each
            // time.
            writeAllImages();
            std::filesystem::remove(scratch.path() / TABLE_FILES[missing]);
            if (folder) {
                std::filesystem::create_directory(scratch.path() / TABLE_FILES[missing]);
            }
            markUntouched();
            messages.messages.clear();
            EXPECT_FALSE(loadTextureTable(textures, messages));
            // The loader's own reason comes first, then the text that names the table entry.
            EXPECT_EQ(texts(messages),
                      (std::vector<std::string>{NOT_FOUND, TABLE_FAILURES[missing]}));
            // Entries before the missing one must have been loaded, and those after it must not
            // have been touched. The missing entry's own record is left unchecked.
            for (int i = 0; i < missing; ++i) {
                EXPECT_NE(textures[i].glName, 9999u);
            }
            for (int i = missing + 1; i < TEXTURE_COUNT; ++i) {
                EXPECT_STREQ(textures[i].fileName, "untouched");
                EXPECT_EQ(textures[i].glName, 9999u);
            }
            // Clears the folder, if one was made, because the next round must write a plain file
            // under that name. When the entry is simply absent this does nothing.
            std::filesystem::remove(scratch.path() / TABLE_FILES[missing]);
        }
    }
}

TEST_F(TextureTable, SilentReaderFailureStillNamesTheEntry) {
    writeAllImages();
    // A nonzero ID length in byte 0 is one of the refusals without a message, so the table's text
    // is the only one shown.
    writeFile(scratch.path() / "wall.tga", withByte(countingTga(4, 4, 24), 0, 3));
    EXPECT_FALSE(loadTextureTable(textures, messages));
    EXPECT_EQ(texts(messages), std::vector<std::string>{"Failed to load wall image"});
}

TEST_F(TextureTable, CompressedEntryShowsBothMessages) {
    writeAllImages();
    // Type 10 in byte 2 makes the reader report compression itself, so its text precedes the
    // table's.
    writeFile(scratch.path() / "particle1.tga", withByte(countingTga(4, 4, 32), 2, 10));
    EXPECT_FALSE(loadTextureTable(textures, messages));
    EXPECT_EQ(texts(messages),
              (std::vector<std::string>{COMPRESSED, "Failed to load particle1 image"}));
}

} // namespace
