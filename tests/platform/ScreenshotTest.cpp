#include "platform/headless/Screenshot.h"
#include "platform/headless/PrintingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

std::uint32_t big32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A 2 × 2 picture, bottom row first: red, green / blue, white.
const Bytes PIXELS = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

class Screenshot : public ::testing::Test {
protected:
    std::string path(const char* name) {
        return (std::filesystem::temp_directory_path() /
                (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + name))
            .string();
    }
};

TEST_F(Screenshot, TgaKeepsTheBottomUpRowsInBlueGreenRed) {
    const std::string file = path("shot.tga");
    ASSERT_TRUE(writeScreenshot(file, 2, 2, PIXELS));
    const Bytes tga = readFile(file);
    std::remove(file.c_str());
    ASSERT_EQ(tga.size(), 18u + 12u);
    EXPECT_EQ(tga[2], 2);
    EXPECT_EQ(tga[12] | (tga[13] << 8), 2);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(tga[17], 0) << "origin at the bottom left";
    EXPECT_EQ(Bytes(tga.begin() + 18, tga.end()),
              (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
}

TEST_F(Screenshot, PngHoldsTheRowsTopFirst) {
    const std::string file = path("shot.png");
    ASSERT_TRUE(writeScreenshot(file, 2, 2, PIXELS));
    const Bytes png = readFile(file);
    std::remove(file.c_str());
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(big32(png, 16), 2u);
    EXPECT_EQ(big32(png, 20), 2u);
    // IDAT: zlib header, one stored block of two filtered rows of three bytes a pixel.
    const std::size_t idat = 8 + 25;
    EXPECT_EQ(std::string(png.begin() + idat + 4, png.begin() + idat + 8), "IDAT");
    const std::size_t block = idat + 8 + 2;
    EXPECT_EQ(png[block], 1) << "the last and only stored block";
    const Bytes rows(png.begin() + block + 5, png.begin() + block + 5 + 14);
    EXPECT_EQ(rows, (Bytes{0, 0, 0, 255, 255, 255, 255, 0, 255, 0, 0, 0, 255, 0}));
}

TEST_F(Screenshot, AMismatchedBufferOrAnUnwritablePathFails) {
    EXPECT_FALSE(writeScreenshot(path("bad.tga"), 3, 2, PIXELS));
    EXPECT_FALSE(writeScreenshot("/nonexistent-folder/shot.tga", 2, 2, PIXELS));
}

TEST(PrintedMessageBoxes, OneLineEachWithCaptionAndText) {
    std::FILE* output = std::tmpfile();
    PrintingMessageBoxes boxes(output);
    boxes.show("Image cannot be indexed color. \r\n Convert the image to RGB or RGBA.", "Error",
               MessageIcon::Error);
    boxes.show("BASS version 1.4 was not loaded", "Incorrect BASS.DLL", MessageIcon::None);
    std::rewind(output);
    char text[512] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, output);
    std::fclose(output);
    EXPECT_EQ(std::string(text, size),
              "message-box: Error: Image cannot be indexed color. \\r\\n Convert the image to "
              "RGB or RGBA.\nmessage-box: Incorrect BASS.DLL: BASS version 1.4 was not loaded\n");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, MessageIcon::None);
}

} // namespace
