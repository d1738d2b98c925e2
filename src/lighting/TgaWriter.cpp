#include "lighting/TgaWriter.h"

#include <cstddef>
#include <cstdio>
#include <utility>

namespace {

void putLittleEndian16(std::uint8_t* at, int value) {
    at[0] = static_cast<std::uint8_t>(value & 0xff);
    at[1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

} // namespace

bool writeTGA(const char* fileName, int width, int height, int bitsPerPixel, std::uint8_t* pixels) {
    if (width < 0 || width > 0xffff || height < 0 || height > 0xffff || bitsPerPixel < 8 ||
        bitsPerPixel > 32 || bitsPerPixel % 8 != 0) {
        return false;
    }
    const int bytesPerPixel = bitsPerPixel / 8;
    const std::size_t pixelCount = static_cast<std::size_t>(width) * height;
    const std::size_t pixelBytes = pixelCount * bytesPerPixel;

    std::uint8_t header[18] = {};
    header[2] = bytesPerPixel >= 3 ? 2 : 3;
    putLittleEndian16(header + 12, width);
    putLittleEndian16(header + 14, height);
    header[16] = static_cast<std::uint8_t>(bitsPerPixel);

    std::FILE* file = std::fopen(fileName, "wb");
    if (!file) {
        return false;
    }
    if (bytesPerPixel >= 3) {
        for (std::size_t i = 0; i < pixelBytes; i += bytesPerPixel) {
            std::swap(pixels[i], pixels[i + 2]);
        }
    }
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    written = written && std::fwrite(pixels, 1, pixelBytes, file) == pixelBytes;
    // A full disk may only show when the buffered bytes are flushed.
    written = std::fclose(file) == 0 && written;
    return written;
}
