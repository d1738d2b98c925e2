/*
 * Checks writeTGA by writing small images with known bytes into a temporary directory and
 * examining the files in three ways: byte by byte through readBytes, through the project's own
 * readTgaFile, and through ImageMagick as an outside reader. Colour pixels go in as red, green,
 * blue and are stored as blue, green, red. The swap happens in the caller's buffer, so a test that
 * needs the input afterwards copies it before the call.
 */
#include "lighting/TgaWriter.h"

#include "TempDirectory.h"
#include "render/Tga.h"
#include "support/RecordingMessageBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

namespace {

// Bytes step by 7 modulo 256, so the first pixel is 3, 10, 17, 24. The channels of a pixel always
// differ, which makes a missing or wrong swap visible.
std::vector<std::uint8_t> gradient(int width, int height, int bytesPerPixel) {
    std::vector<std::uint8_t> pixels(size_t(width) * height * bytesPerPixel);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = std::uint8_t(i * 7 + 3);
    }
    return pixels;
}

TEST(WriteTga, HeaderAndSwappedPixels) {
    TempDirectory directory;
    std::vector<std::uint8_t> pixels = gradient(3, 2, 4);
    const std::vector<std::uint8_t> original = pixels;
    ASSERT_TRUE(writeTGA((directory / "a.tga").c_str(), 3, 2, 32, pixels.data()));

    const std::vector<std::uint8_t> file = readBytes(directory / "a.tga");
    // 18 header bytes and 24 pixel bytes make 42: nothing may follow the pixels. This is an ASSERT
    // because the loops below index into the file.
    ASSERT_EQ(file.size(), 18u + 3 * 2 * 4);
    // Byte 2 is the image type, bytes 12 to 15 hold width 3 and height 2 with the low byte first,
    // and byte 16 holds the 32 bits per pixel.
    const std::uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 32, 0};
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(file[i], header[i]) << "header byte " << i;
    }
    for (size_t p = 0; p < original.size(); p += 4) {
        // Blue, green, red, alpha in the file, and in the caller's buffer afterwards.
        EXPECT_EQ(file[18 + p], original[p + 2]);
        EXPECT_EQ(file[18 + p + 1], original[p + 1]);
        EXPECT_EQ(file[18 + p + 2], original[p]);
        EXPECT_EQ(file[18 + p + 3], original[p + 3]);
        EXPECT_EQ(pixels[p], original[p + 2]);
        EXPECT_EQ(pixels[p + 2], original[p]);
    }
}

TEST(WriteTga, TheReaderGetsBackWhatWasWritten) {
    TempDirectory directory;
    for (const int bits : {24, 32}) {
        // At 24 bits a row of 5 pixels takes 15 bytes, not a multiple of four, so row padding on
        // either side would shift the later rows.
        std::vector<std::uint8_t> pixels = gradient(5, 3, bits / 8);
        const std::vector<std::uint8_t> original = pixels;
        const std::string name = directory / ("rgb" + std::to_string(bits) + ".tga");
        ASSERT_TRUE(writeTGA(name.c_str(), 5, 3, bits, pixels.data()));
        RecordingMessageBoxes messages;
        TgaImage image;
        ASSERT_TRUE(readTgaFile(name.c_str(), image, messages)) << bits;
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(image.width, 5u);
        EXPECT_EQ(image.height, 3u);
        EXPECT_EQ(image.bitsPerPixel, std::uint32_t(bits));
        ASSERT_EQ(image.pixelBytes(), original.size());
        // The comparison is with the copy from before the write: the reader has to undo the swap
        // that writeTGA left in the buffer.
        EXPECT_TRUE(std::equal(original.begin(), original.end(), image.pixels.get())) << bits;
    }
}

TEST(WriteTga, GreyImagesAreTypeThreeAndNotSwapped) {
    TempDirectory directory;
    std::vector<std::uint8_t> pixels = {1, 2, 3, 4};
    ASSERT_TRUE(writeTGA((directory / "grey.tga").c_str(), 2, 2, 8, pixels.data()));
    const std::vector<std::uint8_t> file = readBytes(directory / "grey.tga");
    ASSERT_EQ(file.size(), 22u);
    EXPECT_EQ(file[2], 3);
    EXPECT_EQ(file[16], 8);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 18, file.end()), pixels);
}

// A second run writes its lightmaps over the first run's files: whatever was there before, the
// file holds exactly the new image afterwards.
TEST(WriteTga, AnExistingFileEndsUpHoldingOnlyTheNewImage) {
    TempDirectory directory;
    const std::string name = directory / "lm0.tga";
    // The new file takes 18 + 16 = 34 bytes. The old one is empty, shorter than a header, exactly
    // as long, or 100 bytes longer; the last case would leave a tail of 0xAB if the file were not
    // truncated.
    for (const std::size_t previousSize : {std::size_t(0), std::size_t(5), std::size_t(18 + 16),
                                           std::size_t(18 + 2 * 2 * 4 + 100)}) {
        std::FILE* previous = std::fopen(name.c_str(), "wb");
        ASSERT_NE(previous, nullptr);
        const std::vector<std::uint8_t> junk(previousSize, 0xAB);
        if (!junk.empty()) {
            std::fwrite(junk.data(), 1, junk.size(), previous);
        }
        std::fclose(previous);

        std::vector<std::uint8_t> pixels = gradient(2, 2, 4);
        ASSERT_TRUE(writeTGA(name.c_str(), 2, 2, 32, pixels.data())) << previousSize;
        const std::vector<std::uint8_t> file = readBytes(name);
        ASSERT_EQ(file.size(), 18u + 2 * 2 * 4) << previousSize;
        EXPECT_EQ(file[2], 2);
        EXPECT_EQ(file[16], 32);
        // The call has already swapped the buffer into file order, so it matches the file
        // directly.
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), file.begin() + 18)) << previousSize;
    }
}

TEST(WriteTga, FailuresAreReportedAndWriteNothing) {
    TempDirectory directory;
    std::vector<std::uint8_t> pixels = gradient(2, 2, 4);
    const std::vector<std::uint8_t> original = pixels;
    // No such folder.
    EXPECT_FALSE(writeTGA((directory / "missing/a.tga").c_str(), 2, 2, 32, pixels.data()));
    // A file that cannot be opened must leave the buffer unswapped, or a caller trying again would
    // swap it twice.
    EXPECT_EQ(pixels, original);
    // Sizes and depths the header cannot hold.
    struct Case {
        int width;
        int height;
        int bits;
    };
    // 70000 exceeds the 65535 that a two-byte width field can hold, and the height of -1 is
    // negative. The buffer has only 16 bytes, so the first case also needs the refusal to come
    // before any pixel is touched.
    for (const Case& c : {Case{70000, 1, 32}, Case{1, -1, 32}, Case{2, 2, 12}, Case{2, 2, 40}}) {
        const std::string name = directory / "bad.tga";
        EXPECT_FALSE(writeTGA(name.c_str(), c.width, c.height, c.bits, pixels.data()));
        EXPECT_FALSE(std::filesystem::exists(name));
    }
    EXPECT_EQ(pixels, original);
}

TEST(WriteTga, ImageMagickReadsALightmapFile) {
    TempDirectory directory;
    // 16 × 16 at 32 bits like a lightmap: each row one colour, red = 10 × row, green = 255 − row,
    // blue = 3 × row.
    std::vector<std::uint8_t> pixels(16 * 16 * 4);
    // Row 15, for example, is red 150, green 240, blue 45; no value overflows a byte.
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            std::uint8_t* p = pixels.data() + (row * 16 + column) * 4;
            p[0] = std::uint8_t(10 * row);
            p[1] = std::uint8_t(255 - row);
            p[2] = std::uint8_t(3 * row);
            p[3] = 255;
        }
    }
    const std::string name = directory / "lm0.tga";
    ASSERT_TRUE(writeTGA(name.c_str(), 16, 16, 32, pixels.data()));
    const std::string dump = directory / "lm0.txt";
    // The quotes keep each path one shell word, and the txt: prefix makes convert list the pixels
    // as text.
    const std::string command = "convert '" + name + "' txt:'" + dump + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        GTEST_SKIP() << "ImageMagick's convert is not available";
    }

    // Lines "x,y: (r,g,b,a) ...". Whether ImageMagick puts the file's first row at the top or
    // the bottom depends on its version: every row must be one of the written colours, each once.
    std::FILE* file = std::fopen(dump.c_str(), "r");
    ASSERT_NE(file, nullptr);
    char line[256];
    int count = 0;
    int maxX = 0;
    int maxY = 0;
    // The set drops repeated colours, so a row of one colour ends up with a single entry.
    std::map<int, std::set<std::vector<int>>> rows;
    while (std::fgets(line, sizeof line, file)) {
        int x, y, r, g, b, a;
        // Lines without all six numbers, such as a heading, are passed over and not counted.
        if (std::sscanf(line, "%d,%d: (%d,%d,%d,%d)", &x, &y, &r, &g, &b, &a) != 6) {
            continue;
        }
        ++count;
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        rows[y].insert({r, g, b, a});
    }
    std::fclose(file);
    EXPECT_EQ(count, 256);
    EXPECT_EQ(maxX, 15);
    EXPECT_EQ(maxY, 15);
    std::set<int> fileRows;
    for (const auto& [y, colours] : rows) {
        ASSERT_EQ(colours.size(), 1u) << "row " << y;
        const std::vector<int>& c = *colours.begin();
        // Red gives the row back: 70 means row 7, which must then be 70, 248, 21, 255. With red
        // and blue swapped, red would be 21, read as row 2, and the comparison would fail.
        const int row = c[0] / 10;
        EXPECT_EQ(c, (std::vector<int>{10 * row, 255 - row, 3 * row, 255}));
        fileRows.insert(row);
    }
    EXPECT_EQ(fileRows.size(), 16u);
}

} // namespace
