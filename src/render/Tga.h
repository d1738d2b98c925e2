// The TGA reader of the built-in level's images: images/Tga decodes the bytes of a file, or of a
// buffer already in memory, into red-green-blue(-alpha) pixels ready for OpenGL, and this shows
// why it refused one in message boxes; uploading them is loadTexture's business.
#pragma once

#include "images/Tga.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MessageBoxes;

struct TgaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    // Red, green, blue (and alpha for 32 bits) per pixel, the bottom row of the picture first,
    // as OpenGL takes them: rows in file order, turned over for a file whose descriptor says its
    // rows start at the top.
    std::unique_ptr<std::uint8_t[]> pixels;

    std::size_t pixelBytes() const {
        return static_cast<std::size_t>(width) * height * (bitsPerPixel / 8);
    }
};

// Decodes size bytes of a TGA file. On failure shows the reason through messages and returns
// false; image is then left empty.
bool readTga(const std::uint8_t* bytes, std::size_t size, TgaImage& image, MessageBoxes& messages);

// Reads and decodes the file; "Image file was not found" when it cannot be opened.
bool readTgaFile(const char* fileName, TgaImage& image, MessageBoxes& messages);
