/*
 * Writes small PNG and TGA pictures into a temporary directory and reads them back with readPng
 * and readTgaImage, which must give RGBA, four bytes a pixel, top row first. libpng encodes the
 * PNG files from a table of cases, so one test body covers several colour types. tgaFile lays out
 * the TGA files byte by byte, so a test can also give them a header that does not fit their
 * pixels. For input that cannot be read, the readers must return false, and the tests then look at
 * the reason and at the image left behind.
 */
#include "images/Png.h"
#include "images/Tga.h"

#include "lighting/TempDirectory.h"
#include "support/WadWriter.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

// One row of the table. The name becomes the last part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct PngCase {
    const char* name;
    // A PNG_FORMAT_ value of libpng's simplified API; it decides how stored is laid out and
    // whether colourMap is used.
    png_uint_32 format;
    // The 3 x 2 picture in the file's format, top row first (indices for a colour-mapped file).
    std::vector<std::uint8_t> stored;
    // Its colours, RGBA, for a colour-mapped file.
    std::vector<std::uint8_t> colourMap;
    // What the reader must give.
    std::vector<std::uint8_t> expected;
};

// GoogleTest finds this through the argument's type and prints the case's name, where it would
// otherwise dump the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PngCase& c) {
    return out << c.name;
}

class PngFormats : public testing::TestWithParam<PngCase> {};

TEST_P(PngFormats, ReadAsRgbaTopRowFirst) {
    TempDirectory dir;
    // The simplified API wants the structure zeroed and its version set before the first call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 3;
    png.height = 2;
    png.format = GetParam().format;
    // Four bytes an entry: the palette case's 24 bytes make 6 entries, and an empty map makes 0.
    png.colormap_entries = static_cast<png_uint_32>(GetParam().colourMap.size() / 4);
    // The second 0 is the row stride, which tells libpng that the rows follow each other without
    // padding.
    ASSERT_TRUE(png_image_write_to_file(
        &png, (dir / "t.png").c_str(), 0, GetParam().stored.data(), 0,
        GetParam().colourMap.empty() ? nullptr : GetParam().colourMap.data()));
    RgbaImage image;
    std::string reason;
    ASSERT_TRUE(readPng(dir / "t.png", image, reason)) << reason;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba, GetParam().expected);
}

// Red, green, blue / white, half-clear grey, black.
const std::vector<std::uint8_t> RGBA_PICTURE = {255, 0,   0,   255, 0,   255, 0,   255,
                                                0,   0,   255, 255, 255, 255, 255, 255,
                                                128, 128, 128, 64,  0,   0,   0,   255};

// Rgb and Grey carry no alpha, so 255 is expected for it, and a grey of 10 becomes 10, 10, 10,
// 255. In Palette the picture itself is the colour map and the indices run from 0 to 5, so pixel n
// takes entry n and the picture comes out again.
INSTANTIATE_TEST_SUITE_P(
    Png, PngFormats,
    testing::Values(
        PngCase{"Rgba", PNG_FORMAT_RGBA, RGBA_PICTURE, {}, RGBA_PICTURE},
        PngCase{"Rgb",
                PNG_FORMAT_RGB,
                {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0},
                {},
                {255, 0,   0,   255, 0,   255, 0,   255, 0, 0, 255, 255,
                 255, 255, 255, 255, 128, 128, 128, 255, 0, 0, 0,   255}},
        PngCase{"Grey", PNG_FORMAT_GRAY, {0, 10, 100, 200, 250, 255}, {}, {0,   0,   0,   255, 10,
                                                                           10,  10,  255, 100, 100,
                                                                           100, 255, 200, 200, 200,
                                                                           255, 250, 250, 250, 255,
                                                                           255, 255, 255, 255}},
        PngCase{
            "Palette", PNG_FORMAT_RGBA_COLORMAP, {0, 1, 2, 3, 4, 5}, RGBA_PICTURE, RGBA_PICTURE}),
    [](const testing::TestParamInfo<PngCase>& info) { return info.param.name; });

TEST(Png, DamagedAndMissingFilesGiveReasons) {
    TempDirectory dir;
    // Seven bytes that begin like a PNG but end before its 8-byte signature is complete.
    ASSERT_TRUE(writeBytesFile(dir / "bad.png", {0x89, 'P', 'N', 'G', 1, 2, 3}));
    RgbaImage image;
    std::string reason;
    EXPECT_FALSE(readPng(dir / "bad.png", image, reason));
    // rfind with position 0 matches only at the start, so this pins the file name and leaves the
    // wording after it open.
    EXPECT_EQ(reason.rfind("bad.png: ", 0), 0u) << reason;
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(readPng(dir / "none.png", image, reason));
    EXPECT_EQ(reason.rfind("none.png: ", 0), 0u) << reason;
    // A directory exists but is no picture; it must be refused too.
    EXPECT_FALSE(readPng(dir.path(), image, reason));
}

// Builds an uncompressed true-colour TGA: an 18-byte header, then the pixels as given. Width and
// height fill only the low byte of their 16-bit fields, so both must stay below 256. The pixel
// count is not compared with the size, which lets a test make a file that is too short.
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
    // The same two rows in the other order: with the header's direction bit clear, this file shows
    // the same picture as the first.
    std::vector<std::uint8_t> bottomFirst = bottomRow;
    bottomFirst.insert(bottomFirst.end(), topRow.begin(), topRow.end());
    ASSERT_TRUE(writeBytesFile(dir / "top.tga", tgaFile(1, 2, 24, true, topFirst)));
    ASSERT_TRUE(writeBytesFile(dir / "bottom.tga", tgaFile(1, 2, 24, false, bottomFirst)));
    for (const char* name : {"top.tga", "bottom.tga"}) {
        RgbaImage image;
        std::string reason;
        ASSERT_TRUE(readTgaImage(dir / name, image, reason)) << reason;
        EXPECT_EQ(image.rgba, (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255})) << name;
    }
}

TEST(Tga, RefusalsGiveOneReasonNamingTheFile) {
    TempDirectory dir;
    std::vector<std::uint8_t> compressed = tgaFile(1, 1, 24, false, {1, 2, 3});
    // Byte 2 is the image type; 10 is run-length encoded true colour.
    compressed[2] = 10;
    ASSERT_TRUE(writeBytesFile(dir / "rle.tga", compressed));
    // 2 x 2 pixels of 32 bits need 16 bytes, and only 3 follow the header.
    ASSERT_TRUE(writeBytesFile(dir / "short.tga", tgaFile(2, 2, 32, false, {1, 2, 3})));
    // Two faults at once, no width and 16 bits a pixel: both must appear in one reason, joined by
    // a semicolon.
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
        // The whole text is compared here, so a change of wording in the reader must be made in
        // the table as well.
        EXPECT_EQ(reason, expected);
        EXPECT_TRUE(image.empty());
    }
}

} // namespace
