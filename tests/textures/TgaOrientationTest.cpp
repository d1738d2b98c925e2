// Which way up the TGA reader hands a picture to OpenGL: the bottom row first, whichever end the
// file starts at. Bit 5 of the image descriptor (byte 17) says the file's first row is the top.
// Plain files and buffers, no GL: the Windows build runs these tests too.
#include "render/Tga.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture whose every texel differs from every other: blue, green, red (, alpha) of texel
// (x, y), y counted from the bottom.
Bytes texel(int x, int y, int bytesPerPixel) {
    Bytes value = {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + y),
                   static_cast<std::uint8_t>(200 + x)};
    if (bytesPerPixel == 4) {
        value.push_back(static_cast<std::uint8_t>(50 + 10 * y + x));
    }
    return value;
}

// The picture as a TGA file whose rows start at the bottom or, with bit 5 set, at the top.
Bytes pictureFile(int width, int height, int bitsPerPixel, bool topFirst, std::uint8_t alphaBits) {
    const std::uint8_t descriptor = static_cast<std::uint8_t>(alphaBits | (topFirst ? 0x20 : 0));
    Bytes file = {0,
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
                  static_cast<std::uint8_t>(bitsPerPixel),
                  descriptor};
    for (int row = 0; row < height; ++row) {
        const int y = topFirst ? height - 1 - row : row;
        for (int x = 0; x < width; ++x) {
            const Bytes value = texel(x, y, bitsPerPixel / 8);
            file.insert(file.end(), value.begin(), value.end());
        }
    }
    return file;
}

// What OpenGL must get: red first, the bottom row first.
Bytes uploadOrder(int width, int height, int bitsPerPixel) {
    Bytes pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Bytes value = texel(x, y, bitsPerPixel / 8);
            std::swap(value[0], value[2]);
            pixels.insert(pixels.end(), value.begin(), value.end());
        }
    }
    return pixels;
}

Bytes pixelsOf(const TgaImage& image) {
    return Bytes(image.pixels.get(), image.pixels.get() + image.pixelBytes());
}

struct Orientation {
    const char* name;
    int width;
    int height;
    int bitsPerPixel;
    std::uint8_t alphaBits;
};

// Odd widths give 24-bit rows that are not a multiple of four bytes; one row has nothing to turn
// over, and an odd number of rows keeps its middle row in place.
const Orientation ORIENTATIONS[] = {
    {"3 x 2 at 24 bits", 3, 2, 24, 0}, {"3 x 3 at 24 bits", 3, 3, 24, 0},
    {"5 x 1 at 24 bits", 5, 1, 24, 0}, {"2 x 4 at 32 bits", 2, 4, 32, 8},
    {"1 x 5 at 32 bits", 1, 5, 32, 8}, {"4 x 3 at 32 bits, no alpha bits", 4, 3, 32, 0},
    {"7 x 6 at 24 bits", 7, 6, 24, 0},
};

class TgaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("sandrel-tga-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path path = folder / name;
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    std::filesystem::path folder;
};

TEST(TgaOrientation, TopAndBottomOriginBuffersOfOnePictureDecodeAlike) {
    for (const Orientation& o : ORIENTATIONS) {
        SCOPED_TRACE(o.name);
        const Bytes expected = uploadOrder(o.width, o.height, o.bitsPerPixel);
        for (const bool topFirst : {false, true}) {
            SCOPED_TRACE(topFirst ? "rows from the top" : "rows from the bottom");
            const Bytes file =
                pictureFile(o.width, o.height, o.bitsPerPixel, topFirst, o.alphaBits);
            RecordingMessageBoxes messages;
            TgaImage image;
            ASSERT_TRUE(readTga(file.data(), file.size(), image, messages));
            EXPECT_TRUE(messages.messages.empty());
            EXPECT_EQ(pixelsOf(image), expected);
        }
    }
}

TEST_F(TgaFolder, TopAndBottomOriginFilesOfOnePictureDecodeAlike) {
    for (const Orientation& o : ORIENTATIONS) {
        SCOPED_TRACE(o.name);
        const Bytes expected = uploadOrder(o.width, o.height, o.bitsPerPixel);
        for (const bool topFirst : {false, true}) {
            SCOPED_TRACE(topFirst ? "rows from the top" : "rows from the bottom");
            const std::string path =
                write(topFirst ? "top.tga" : "bottom.tga",
                      pictureFile(o.width, o.height, o.bitsPerPixel, topFirst, o.alphaBits));
            RecordingMessageBoxes messages;
            TgaImage image;
            ASSERT_TRUE(readTgaFile(path.c_str(), image, messages));
            EXPECT_TRUE(messages.messages.empty());
            EXPECT_EQ(pixelsOf(image), expected);
        }
    }
}

TEST(TgaOrientation, ATopOriginFileCutShortIsRefusedWithoutTurningAnything) {
    Bytes file = pictureFile(3, 4, 24, true, 0);
    file.pop_back();
    RecordingMessageBoxes messages;
    TgaImage image;
    EXPECT_FALSE(readTga(file.data(), file.size(), image, messages));
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Image load failed for unknown reason.");
}

} // namespace
