// The TGA decoder: uncompressed 24- and 32-bit true-colour images. It says why it refused a file
// as a list of problems; the built-in level's loader turns them into its message boxes, the
// level textures into one reason text.
#pragma once

#include "images/Image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Size of the fixed file header in front of the pixels.
inline constexpr std::size_t TGA_HEADER_SIZE = 18;
// Largest pixel block the reader accepts: a 4096 x 4096 image with alpha. A header that announces
// more is damaged or hostile, and is refused before anything is allocated.
inline constexpr std::size_t MAX_TGA_PIXEL_BYTES = 4096u * 4096u * 4u;

enum class TgaProblem {
    // The file cannot be opened.
    NotFound,
    // Image types a user could convert: colour-mapped, greyscale, run-length compressed.
    IndexedColour,
    Greyscale,
    Compressed,
    // Any other header that is not an uncompressed true-colour one.
    OtherHeader,
    NoSize,
    // Neither 24 nor 32 bits a pixel.
    BadDepth,
    // The pixel block is over the limit or runs past the end of the file.
    DoesNotFit,
};

struct TgaPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitsPerPixel = 0;
    // Red, green, blue (and alpha for 32 bits) per pixel, the bottom row of the picture first,
    // as OpenGL takes them: rows in file order, turned over for a file whose descriptor says its
    // rows start at the top.
    std::vector<std::uint8_t> pixels;

    std::size_t pixelBytes() const {
        return static_cast<std::size_t>(width) * height * (bitsPerPixel / 8);
    }
};

// Decodes size bytes of a TGA file. False, with what was wrong in problems (a header with no
// size and a bad depth gives both), and pixels left empty, when it is refused.
bool decodeTga(const std::uint8_t* bytes, std::size_t size, TgaPixels& pixels,
               std::vector<TgaProblem>& problems);
// The same from a file, reading no more of it than the header announces.
bool decodeTgaFile(const std::filesystem::path& file, TgaPixels& pixels,
                   std::vector<TgaProblem>& problems);

// A TGA file as an RGBA image, row 0 on top. False with a reason naming the file otherwise.
bool readTgaImage(const std::filesystem::path& file, RgbaImage& image, std::string& reason);
