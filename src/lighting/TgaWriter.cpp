#include "lighting/TgaWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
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

    // A file that is already there (the lightmaps of the last run) is written over in place and
    // then cut to its new length, instead of being truncated first: some file systems (ext4
    // among them) push a file truncated to nothing and written again out to the disk when it
    // is closed, which would cost a disk write per lightmap on every run after the first. The
    // file ends up holding the same bytes either way.
    std::FILE* file = std::fopen(fileName, "r+b");
    std::uintmax_t previousSize = 0;
    if (file) {
        if (std::fseek(file, 0, SEEK_END) == 0) {
            const long end = std::ftell(file);
            previousSize = end > 0 ? static_cast<std::uintmax_t>(end) : 0;
        }
        std::rewind(file);
    } else {
        file = std::fopen(fileName, "wb");
    }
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
    const std::uintmax_t size = sizeof header + pixelBytes;
    if (written && previousSize > size) {
        std::error_code error;
        std::filesystem::resize_file(fileName, size, error);
        written = !error;
    }
    return written;
}
