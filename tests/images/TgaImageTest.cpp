/*
 * Checks readTgaImage on small images that tgaFile builds in memory, written to a temporary
 * directory and read back. One test stores the same two-pixel picture in both row orders and
 * expects one result; the other gives the reader files it must refuse and compares the whole
 * reason. The expected reasons contain the file names, so renaming a file means changing its text
 * as well.
 */
#include "images/Tga.h"

#include "lighting/TempDirectory.h"
#include "support/WadWriter.h"

#include <gtest/gtest.h>

namespace {

// Width and height are written as one low byte with a zero high byte, so a side over 255 would be
// cut. The pixels are appended as given, with no check against the size, which lets a test write a
// file that is too short.
std::vector<std::uint8_t> tgaFile(int width, int height, int bits, bool topFirst,
                                  const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> bytes = {0,
                                       0,
                                       2,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       0,
                                       static_cast<std::uint8_t>(width),
                                       0,
                                       static_cast<std::uint8_t>(height),
                                       0,
                                       static_cast<std::uint8_t>(bits),
                                       static_cast<std::uint8_t>(topFirst ? 0x20 : 0)};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

TEST(Tga, ImageIsRgbaWithItsTopRowFirstWhicheverWayTheFileRuns) {
    TempDirectory dir;
    // Blue, green, red in the file; the top row is pure blue, the bottom pure red.
    const std::vector<std::uint8_t> topRow = {255, 0, 0};
    const std::vector<std::uint8_t> bottomRow = {0, 0, 255};
    std::vector<std::uint8_t> topFirst = topRow;
    topFirst.insert(topFirst.end(), bottomRow.begin(), bottomRow.end());
    std::vector<std::uint8_t> bottomFirst = bottomRow;
    bottomFirst.insert(bottomFirst.end(), topRow.begin(), topRow.end());
    ASSERT_TRUE(writeBytesFile(dir / "top.tga", tgaFile(1, 2, 24, true, topFirst)));
    ASSERT_TRUE(writeBytesFile(dir / "bottom.tga", tgaFile(1, 2, 24, false, bottomFirst)));
    for (const char* name : {"top.tga", "bottom.tga"}) {
        RgbaImage image;
        std::string reason;
        ASSERT_TRUE(readTgaImage(dir / name, image, reason)) << reason;
        // A 24-bit file has no alpha, so the reader fills in 255: the file's 255, 0, 0 comes out
        // as 0, 0, 255, 255.
        EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255})) << name;
    }
}

TEST(Tga, RefusalsGiveOneReasonNamingTheFile) {
    TempDirectory dir;
    std::vector<std::uint8_t> compressed = tgaFile(1, 1, 24, false, {1, 2, 3});
    // Byte 2 is the image type: 2 is plain true colour, 10 its run-length form.
    compressed[2] = 10;
    ASSERT_TRUE(writeBytesFile(dir / "rle.tga", compressed));
    // 2 x 2 pixels of 4 bytes need 16 bytes, and three are there.
    ASSERT_TRUE(writeBytesFile(dir / "short.tga", tgaFile(2, 2, 32, false, {1, 2, 3})));
    // Two faults at once, a zero width and 16 bits a pixel: one reason lists both, joined by a
    // semicolon.
    ASSERT_TRUE(writeBytesFile(dir / "flat.tga", tgaFile(0, 1, 16, false, {})));
    const std::pair<const char*, const char*> cases[] = {
        {"rle.tga", "rle.tga: a compressed TGA (convert it to an uncompressed one)"},
        {"short.tga", "short.tga: the pixels are larger than the limit or than the file"},
        {"flat.tga", "flat.tga: the image has no width or no height; the image is neither 24 "
                     "nor 32 bits a pixel"},
        {"none.tga", "none.tga: the file cannot be opened"},
    };
    for (const auto& [name, expected] : cases) {
        RgbaImage image;
        std::string reason;
        EXPECT_FALSE(readTgaImage(dir / name, image, reason));
        EXPECT_EQ(reason, expected);
        EXPECT_TRUE(image.empty());
    }
}

} // namespace
