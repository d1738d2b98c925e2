// The PNG reader of loose level textures: any colour type and bit depth, as 8-bit RGBA, and the
// writer of the frame's pictures. Linux goes through libpng, Windows through its Imaging
// Component; both refuse an image above MAX_PNG_SIDE a side before allocating it.
#pragma once

#include "images/Image.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The largest side the engine uploads: larger images are refused rather than decoded.
inline constexpr int MAX_PNG_SIDE = 4096;

// False, with a reason naming the file, when it cannot be opened or decoded.
bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& reason);

// Why writePng refuses the picture before it opens the file (its side outside 1 to MAX_PNG_SIDE,
// or pixels of another size), naming the file; empty when it takes it.
inline std::string pngPictureProblem(const std::filesystem::path& file, int width, int height,
                                     const std::vector<std::uint8_t>& rgbaBottomUp) {
    const std::string name = file.filename().string();
    if (width <= 0 || height <= 0 || width > MAX_PNG_SIDE || height > MAX_PNG_SIDE) {
        return name + ": the picture is not 1 to 4096 pixels a side";
    }
    if (rgbaBottomUp.size() != static_cast<std::size_t>(width) * height * 4) {
        return name + ": the pixels do not match the picture's size";
    }
    return {};
}

// Writes 8-bit RGB from RGBA pixels whose rows run from the bottom up, as OpenGL reads them back
// (each pixel's alpha is dropped). False, with a reason naming the file, when the pixels do not
// match the size or the file cannot be written.
bool writePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint8_t>& rgbaBottomUp, std::string& reason);
