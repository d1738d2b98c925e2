/*
 * Checks what writeScreenshot puts on disk and what PrintingMessageBoxes prints. Pictures go in as
 * RGBA rows, bottom row first, and come out as TGA or PNG depending on the file name. The TGA is
 * checked byte by byte, while the PNG is also decoded again with libpng. Tests write to the
 * temporary folder and remove the file before most of their checks, so a failed expectation leaves
 * little behind.
 */
#include "platform/headless/Screenshot.h"
#include "platform/headless/PrintingMessageBoxes.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened yields an empty vector, so callers check the size before they index
// into the result.
Bytes readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// Reads four bytes, most significant first, as PNG stores its integers: 0, 0, 0, 2 gives 2. The
// caller must make sure that at + 3 lies inside the buffer.
std::uint32_t big32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A 2 × 2 picture, bottom row first: red, green / blue, white.
const Bytes PIXELS = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

class Screenshot : public ::testing::Test {
protected:
    // The prefix is the run's seed and does not differ between tests of one run, so each test
    // needs a file name of its own.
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
    // An 18-byte header and 2 × 2 pixels of 3 bytes. The assertion also guards the indexing below.
    ASSERT_EQ(tga.size(), 18u + 12u);
    EXPECT_EQ(tga[2], 2);
    // TGA stores the width low byte first, unlike the PNG fields read with big32.
    EXPECT_EQ(tga[12] | (tga[13] << 8), 2);
    EXPECT_EQ(tga[16], 24);
    EXPECT_EQ(tga[17], 0) << "origin at the bottom left";
    // Row order is unchanged, alpha is dropped and each pixel is reversed: red 255, 0, 0 becomes
    // 0, 0, 255.
    EXPECT_EQ(Bytes(tga.begin() + 18, tga.end()),
              (Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}));
}

// Read back with libpng: RGB, the rows top first.
Bytes decodedRgb(const std::string& file, png_uint_32& width, png_uint_32& height) {
    png_image image{};
    // libpng refuses the image structure unless the version is set before reading begins.
    image.version = PNG_IMAGE_VERSION;
    // On failure the width and height stay as the caller set them. The caller starts them at 0, so
    // its size checks fail too.
    if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The format has to be chosen before PNG_IMAGE_SIZE, which computes the buffer size from it: 2
    // × 2 × 3 = 12 bytes for the small picture.
    image.format = PNG_FORMAT_RGB;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    EXPECT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0)
        << image.message;
    width = image.width;
    height = image.height;
    return pixels;
}

TEST_F(Screenshot, PngHoldsTheRowsTopFirst) {
    const std::string file = path("shot.png");
    ASSERT_TRUE(writeScreenshot(file, 2, 2, PIXELS));
    const Bytes png = readFile(file);
    // The 8-byte signature is followed by the 25-byte header chunk: length 4, type 4, data 13 and
    // checksum 4. The width therefore sits at 8 + 4 + 4 = 16, and the height at 20.
    ASSERT_GT(png.size(), 8u + 25u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(big32(png, 16), 2u);
    EXPECT_EQ(big32(png, 20), 2u);
    EXPECT_EQ(png[24], 8) << "8 bits a channel";
    EXPECT_EQ(png[25], 2) << "RGB without alpha";
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const Bytes rows = decodedRgb(file, width, height);
    std::remove(file.c_str());
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 2u);
    // Blue and white, the last row of PIXELS, now come first.
    EXPECT_EQ(rows, (Bytes{0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}));
}

// A 1280 × 720 frame of the level is far smaller than its 2.7 MB of pixels, and comes back
// exactly.
TEST_F(Screenshot, PngIsCompressedAndLossless) {
    const int width = 1280;
    const int height = 720;
    Bytes rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            // The values stay within a byte: x = 1279 gives 31 * 8 = 248, and y = 719 gives 23 *
            // 10 = 230 below. Flat blocks in red and green with a short repeating pattern in blue
            // compress well.
            pixel[0] = static_cast<std::uint8_t>(x / 40 * 8);
            pixel[1] = static_cast<std::uint8_t>(y / 30 * 10);
            pixel[2] = static_cast<std::uint8_t>((x + y) % 7);
            pixel[3] = 255;
        }
    }
    const std::string file = path("frame.png");
    ASSERT_TRUE(writeScreenshot(file, width, height, rgba));
    const auto size = std::filesystem::file_size(file);
    png_uint_32 decodedWidth = 0;
    png_uint_32 decodedHeight = 0;
    const Bytes rgb = decodedRgb(file, decodedWidth, decodedHeight);
    std::remove(file.c_str());
    // About a ninth of the 1280 × 720 × 3 = 2,764,800 bytes of raw RGB.
    EXPECT_LT(size, 300'000u);
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(width) * height * 3);
    // Steps of 37 and 41 sample 20 rows of 32 pixels, which spreads the checks over the picture
    // without comparing every pixel.
    for (int y = 0; y < height; y += 37) {
        for (int x = 0; x < width; x += 41) {
            const std::uint8_t* in = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            const std::uint8_t* out =
                &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
            ASSERT_EQ(Bytes(in, in + 3), Bytes(out, out + 3)) << x << ", " << y;
        }
    }
}

// A PNG whose bytes cannot all be written, as on a full disk, is a failure.
TEST_F(Screenshot, AFullDiskFailsThePng) {
    const std::string link = path("full.png");
    // /dev/full opens normally but fails writes for lack of space. The link gives it a .png name,
    // so the PNG writer is the one that meets the error; removing the link leaves the device
    // alone.
    std::filesystem::create_symlink("/dev/full", link);
    EXPECT_FALSE(writeScreenshot(link, 2, 2, PIXELS));
    std::filesystem::remove(link);
}

TEST_F(Screenshot, AMismatchedBufferOrAnUnwritablePathFails) {
    // A 3 × 2 picture needs 24 bytes, but PIXELS holds 16.
    EXPECT_FALSE(writeScreenshot(path("bad.tga"), 3, 2, PIXELS));
    EXPECT_FALSE(writeScreenshot("/nonexistent-folder/shot.tga", 2, 2, PIXELS));
}

TEST(PrintedMessageBoxes, OneLineEachWithCaptionAndText) {
    std::FILE* output = std::tmpfile();
    PrintingMessageBoxes boxes(output);
    boxes.show("Image cannot be indexed color. \r\n Convert the image to RGB or RGBA.", "Error",
               MessageIcon::Error);
    boxes.show("BASS version 1.4 was not loaded", "Incorrect BASS.DLL", MessageIcon::None);
    // The stream switches from writing to reading here, which C allows only after a flush or a
    // repositioning such as this one.
    std::rewind(output);
    char text[512] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, output);
    std::fclose(output);
    // Line breaks inside a message are printed as the visible characters \r\n, so that each box
    // stays on one line of output.
    EXPECT_EQ(std::string(text, size),
              "message-box: Error: Image cannot be indexed color. \\r\\n Convert the image to "
              "RGB or RGBA.\nmessage-box: Incorrect BASS.DLL: BASS version 1.4 was not loaded\n");
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].icon, MessageIcon::None);
}

} // namespace
