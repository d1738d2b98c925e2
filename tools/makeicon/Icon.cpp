/*
 * Shrinks square RGBA pictures and packs them into the bytes of an .ico file. The encoder makes
 * two passes over the same list: the first writes a directory whose entries hold sizes and offsets
 * worked out in advance, the second writes the bitmaps those entries point to. Both passes must
 * therefore keep the same order and agree on the byte counts, which come from one shared size
 * calculation. The result is built in memory and returned.
 */
#include "makeicon/Icon.h"

#include <cmath>

namespace {

constexpr unsigned DIRECTORY_SIZE = 6;
constexpr unsigned ENTRY_SIZE = 16;
constexpr unsigned BITMAP_HEADER_SIZE = 40;

// Low byte first, the order the icon format uses: 0x1234 becomes 34 12.
void append16(std::vector<std::uint8_t>& bytes, unsigned value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void append32(std::vector<std::uint8_t>& bytes, unsigned value) {
    append16(bytes, value & 0xFFFF);
    append16(bytes, value >> 16);
}

// One bit per pixel, rows padded to four bytes.
unsigned maskRowBytes(int size) {
    // Rounds up to whole 32-bit words: 16 pixels take 4 bytes, 48 take 8.
    return static_cast<unsigned>((size + 31) / 32 * 4);
}

// Colour rows plus mask rows, without the header: size 32 gives 4096 + 128 = 4224.
unsigned bitmapBytes(const IconImage& image) {
    const auto size = static_cast<unsigned>(image.size);
    return size * size * 4 + maskRowBytes(image.size) * size;
}

const std::uint8_t* pixelAt(const IconImage& image, int x, int y) {
    // x and y must lie within 0 to size - 1; the pointer lasts only while the pixel vector is left
    // alone.
    return &image.rgba[(static_cast<std::size_t>(y) * image.size + x) * 4];
}

} // namespace

// An odd size rounds down, so the last row and column are dropped.
IconImage halved(const IconImage& image) {
    IconImage half;
    half.size = image.size / 2;
    half.rgba.resize(static_cast<std::size_t>(half.size) * half.size * 4);
    for (int y = 0; y < half.size; ++y) {
        for (int x = 0; x < half.size; ++x) {
            unsigned colour[3] = {};
            unsigned alpha = 0;
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t* p = pixelAt(image, 2 * x + i % 2, 2 * y + i / 2);
                for (int c = 0; c < 3; ++c) {
                    // Weighting by alpha keeps the hidden colour of clear pixels out of the edges:
                    // one opaque red pixel among three clear ones stays 255 red, with alpha 64.
                    colour[c] += p[c] * p[3];
                }
                alpha += p[3];
            }
            std::uint8_t* out = &half.rgba[(static_cast<std::size_t>(y) * half.size + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // A wholly clear block has no weight to divide by, so it becomes black.
                out[c] = alpha == 0
                             ? 0
                             : static_cast<std::uint8_t>(std::lround(1.0 * colour[c] / alpha));
            }
            out[3] = static_cast<std::uint8_t>(std::lround(alpha / 4.0));
        }
    }
    return half;
}

std::vector<std::uint8_t> encodeIco(const std::vector<IconImage>& images) {
    std::vector<std::uint8_t> bytes;
    append16(bytes, 0);
    append16(bytes, 1); // an icon, not a cursor
    append16(bytes, static_cast<unsigned>(images.size()));
    // The first bitmap follows the whole directory: with two images, at 6 + 2 × 16 = 38.
    unsigned offset = DIRECTORY_SIZE + ENTRY_SIZE * static_cast<unsigned>(images.size());
    for (const IconImage& image : images) {
        // A size of 256 would be written as 0; the program's sizes are all smaller.
        bytes.push_back(static_cast<std::uint8_t>(image.size));
        bytes.push_back(static_cast<std::uint8_t>(image.size));
        bytes.push_back(0); // no palette
        bytes.push_back(0);
        append16(bytes, 1);  // planes
        append16(bytes, 32); // bits per pixel
        append32(bytes, BITMAP_HEADER_SIZE + bitmapBytes(image));
        append32(bytes, offset);
        offset += BITMAP_HEADER_SIZE + bitmapBytes(image);
    }
    for (const IconImage& image : images) {
        const auto size = static_cast<unsigned>(image.size);
        append32(bytes, BITMAP_HEADER_SIZE);
        append32(bytes, size);
        // The height counts the colour rows and the mask rows.
        append32(bytes, size * 2);
        append16(bytes, 1);
        append16(bytes, 32);
        append32(bytes, 0); // uncompressed
        append32(bytes, bitmapBytes(image));
        for (int unused = 0; unused < 4; ++unused) {
            append32(bytes, 0);
        }
        // Bitmaps are stored bottom row first, blue before green and red.
        for (int y = image.size - 1; y >= 0; --y) {
            for (int x = 0; x < image.size; ++x) {
                const std::uint8_t* p = pixelAt(image, x, y);
                bytes.insert(bytes.end(), {p[2], p[1], p[0], p[3]});
            }
        }
        // The mask marks the clear pixels, for the places that draw icons without alpha.
        for (int y = image.size - 1; y >= 0; --y) {
            std::vector<std::uint8_t> row(maskRowBytes(image.size), 0);
            for (int x = 0; x < image.size; ++x) {
                if (pixelAt(image, x, y)[3] == 0) {
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                    row[static_cast<std::size_t>(x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
            bytes.insert(bytes.end(), row.begin(), row.end());
        }
    }
    return bytes;
}
