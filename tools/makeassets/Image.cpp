/*
 * Turns a painted image into TGA bytes in memory, header first and then pixels quantised to 8 bits
 * per channel, and writes them to disk in a single call.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace {

std::uint8_t toByte(float value) {
    // Clamping comes first because shading can push a channel above 1: unclamped, 1.13 would round
    // to 288 and wrap to 32. Rounding is to nearest, so 0.5 gives 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

} // namespace

bool writeImage(const std::string& path, const Image& image) {
    const int bitsPerPixel = image.withAlpha ? 32 : 24;
    // Image descriptor: alpha bits per pixel in the low nibble, origin at the bottom left.
    const std::uint8_t descriptor = image.withAlpha ? 8 : 0;
    // Width and height are stored low byte first in 16 bits, so 256 becomes 0, 1; neither may
    // exceed 65535.
    const std::uint8_t header[18] = {0,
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
                                     static_cast<std::uint8_t>(image.width & 0xff),
                                     static_cast<std::uint8_t>(image.width >> 8),
                                     static_cast<std::uint8_t>(image.height & 0xff),
                                     static_cast<std::uint8_t>(image.height >> 8),
                                     static_cast<std::uint8_t>(bitsPerPixel),
                                     descriptor};
    std::vector<std::uint8_t> bytes(header, header + sizeof header);
    bytes.reserve(bytes.size() + image.pixels.size() * (bitsPerPixel / 8));
    // Row 0 is the top of the image, so rows go out last to first to match the bottom-left origin.
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Color& color = image.at(x, y);
            // TGA stores channels as blue, green, red, then alpha.
            bytes.push_back(toByte(color.b));
            bytes.push_back(toByte(color.g));
            bytes.push_back(toByte(color.r));
            if (image.withAlpha) {
                bytes.push_back(toByte(color.a));
            }
        }
    }
    // A failed open leaves the stream in a failed state, which the returned test reports.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
