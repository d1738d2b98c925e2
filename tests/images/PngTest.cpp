// The PNG reader on every colour type and on damaged files, and the writer of the frame's
// pictures. The same tests run on Linux (libpng) and, cross-built, on Windows (the Windows
// Imaging Component): both must give the same pixels.
#include "images/Png.h"

#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A folder of its own under the temporary folder, removed with what it holds.
class PngFolder : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 (std::string("sandrel-png-") + test->test_suite_name() + "-" + test->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
};

struct PngCase {
    const char* name;
    PngPicture picture;
    // The 3 x 2 image as RGBA, top row first.
    std::vector<std::uint8_t> expected;
};

std::ostream& operator<<(std::ostream& out, const PngCase& c) {
    return out << c.name;
}

class PngFormats : public PngFolder, public testing::WithParamInterface<PngCase> {};

TEST_P(PngFormats, ReadAsRgbaTopRowFirst) {
    const fs::path file = folder / "t.png";
    ASSERT_TRUE(writePng(file, GetParam().picture));
    RgbaImage image;
    std::string reason;
    ASSERT_TRUE(readPng(file, image, reason)) << reason;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.rgba, GetParam().expected);
}

// Red, green, blue / white, half-clear grey, black.
const std::vector<std::uint8_t> RGBA = {255, 0,   0,   255, 0,   255, 0,   255, 0, 0, 255, 255,
                                        255, 255, 255, 255, 128, 128, 128, 64,  0, 0, 0,   255};
const std::vector<std::uint8_t> OPAQUE_RGBA = {255, 0,   0,   255, 0,   255, 0,   255,
                                               0,   0,   255, 255, 255, 255, 255, 255,
                                               128, 128, 128, 255, 0,   0,   0,   255};

INSTANTIATE_TEST_SUITE_P(
    Png, PngFormats,
    testing::Values(
        PngCase{"Rgba", {3, 2, PNG_RGBA, 8, RGBA, {}, {}}, RGBA},
        PngCase{"Rgb",
                {3,
                 2,
                 PNG_RGB,
                 8,
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0},
                 {},
                 {}},
                OPAQUE_RGBA},
        // 16 bits a channel, at the ends of the range that every conversion keeps.
        PngCase{"Rgb16",
                {3,
                 2,
                 PNG_RGB,
                 16,
                 {255, 255, 0,   0,   0,   0,   0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255,
                  255, 255, 255, 255, 255, 255, 0, 0, 0,   0,   0, 0, 0, 0, 0, 0, 0,   0},
                 {},
                 {}},
                {255, 0,   0,   255, 0, 255, 0, 255, 0, 0, 255, 255,
                 255, 255, 255, 255, 0, 0,   0, 255, 0, 0, 0,   255}},
        PngCase{"Grey",
                {3, 2, PNG_GREY, 8, {0, 10, 100, 200, 250, 255}, {}, {}},
                {0,   0,   0,   255, 10,  10,  10,  255, 100, 100, 100, 255,
                 200, 200, 200, 255, 250, 250, 250, 255, 255, 255, 255, 255}},
        // One bit a pixel: rows 101 and 010, each padded to a byte.
        PngCase{"Grey1",
                {3, 2, PNG_GREY, 1, {0xa0, 0x40}, {}, {}},
                {255, 255, 255, 255, 0,   0,   0,   255, 255, 255, 255, 255,
                 0,   0,   0,   255, 255, 255, 255, 255, 0,   0,   0,   255}},
        PngCase{"GreyAlpha",
                {3,
                 2,
                 PNG_GREY_ALPHA,
                 8,
                 {0, 255, 255, 0, 128, 64, 255, 255, 10, 255, 20, 128},
                 {},
                 {}},
                {0,   0,   0,   255, 255, 255, 255, 0,   128, 128, 128, 64,
                 255, 255, 255, 255, 10,  10,  10,  255, 20,  20,  20,  128}},
        PngCase{"Palette",
                {3,
                 2,
                 PNG_PALETTE,
                 8,
                 {0, 1, 2, 3, 4, 5},
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0},
                 {255, 255, 255, 255, 64}},
                RGBA},
        // Four bits an index: two indices a byte, the last half-byte of each row unused.
        PngCase{"Palette4",
                {3,
                 2,
                 PNG_PALETTE,
                 4,
                 {0x01, 0x20, 0x34, 0x50},
                 {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 128, 128, 128, 0, 0, 0},
                 {}},
                OPAQUE_RGBA}),
    [](const testing::TestParamInfo<PngCase>& info) { return info.param.name; });

TEST_F(PngFolder, DamagedAndMissingFilesGiveReasons) {
    std::vector<std::uint8_t> truncated = pngBytes({3, 2, PNG_RGBA, 8, RGBA, {}, {}});
    truncated.resize(truncated.size() / 2);
    {
        std::ofstream file(folder / "bad.png", std::ios::binary);
        file.write(reinterpret_cast<const char*>(truncated.data()),
                   static_cast<std::streamsize>(truncated.size()));
    }
    RgbaImage image;
    std::string reason;
    EXPECT_FALSE(readPng(folder / "bad.png", image, reason));
    EXPECT_EQ(reason.rfind("bad.png: ", 0), 0u) << reason;
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(readPng(folder / "none.png", image, reason));
    EXPECT_EQ(reason.rfind("none.png: ", 0), 0u) << reason;
    EXPECT_FALSE(readPng(folder, image, reason));
}

TEST_F(PngFolder, ImagesAbove4096ASideAreRefused) {
    // Only the header is read: the pixels of a 5000 x 1 image are never decoded.
    ASSERT_TRUE(writePng(folder / "wide.png",
                         {5000, 1, PNG_GREY, 1, std::vector<std::uint8_t>(625), {}, {}}));
    RgbaImage image;
    std::string reason;
    EXPECT_FALSE(readPng(folder / "wide.png", image, reason));
    EXPECT_EQ(reason, "wide.png: the image is not 1 to 4096 pixels a side");
}

// A frame as OpenGL reads it back (bottom row first, RGBA) is written as RGB with the top row
// first: read back, the rows are turned over and every pixel is opaque.
TEST_F(PngFolder, AFrameWrittenReadsBackTopRowFirstAndOpaque) {
    const std::vector<std::uint8_t> bottomUp = {10, 20, 30, 0, 40, 50, 60, 7, 70, 80, 90, 255,
                                                1,  2,  3,  4, 5,  6,  7,  8, 9,  10, 11, 12};
    std::string reason;
    ASSERT_TRUE(writePng(folder / "frame.png", 3, 2, bottomUp, reason)) << reason;
    RgbaImage image;
    ASSERT_TRUE(readPng(folder / "frame.png", image, reason)) << reason;
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    const std::vector<std::uint8_t> topDown = {1,  2,  3,  255, 5,  6,  7,  255, 9,  10, 11, 255,
                                               10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255};
    EXPECT_EQ(image.rgba, topDown);
}

TEST_F(PngFolder, AFrameThatCannotBeWrittenGivesAReason) {
    const std::vector<std::uint8_t> pixels(3 * 2 * 4, 128);
    std::string reason;
    EXPECT_FALSE(writePng(folder / "no-such-folder" / "frame.png", 3, 2, pixels, reason));
    EXPECT_EQ(reason.rfind("frame.png: ", 0), 0u) << reason;
    EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
    reason.clear();
    EXPECT_FALSE(writePng(folder / "short.png", 3, 3, pixels, reason));
    EXPECT_EQ(reason, "short.png: the pixels do not match the picture's size");
    EXPECT_FALSE(writePng(folder / "empty.png", 0, 0, {}, reason));
    EXPECT_EQ(reason, "empty.png: the picture is not 1 to 4096 pixels a side");
}

} // namespace
