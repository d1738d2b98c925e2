// An image being painted: floating-point colour per pixel, written out as an uncompressed TGA
// the engine's reader takes.
#pragma once

#include <string>
#include <vector>

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

struct Image {
    Image(int width, int height, bool withAlpha)
        : width(width), height(height), withAlpha(withAlpha),
          pixels(static_cast<std::size_t>(width) * height) {}

    // (x, y) with y = 0 the top row as the image is seen.
    Color& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Color& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    int width;
    int height;
    // 32 bits per pixel with alpha, otherwise 24.
    bool withAlpha;
    std::vector<Color> pixels;
};

// Writes an uncompressed true-colour TGA stored bottom-up, so that the engine shows it upright
// with v = 0 at its bottom row. False when the file cannot be written.
bool writeImage(const std::string& path, const Image& image);
