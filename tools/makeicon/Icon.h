// The program icon as an .ico file, the form Windows takes for resource 101: the program's own
// picture (resources/ProgramIcon.h) at its size, and halved for the small places (title bar,
// task bar), each stored as a 32-bit bitmap with its transparency mask.
#pragma once

#include <cstdint>
#include <vector>

// A square picture, top row first, four bytes per pixel: red, green, blue, alpha.
struct IconImage {
    int size = 0;
    std::vector<std::uint8_t> rgba;
};

// Half the size, each pixel the mean of a 2 × 2 block (colours weighted by their alpha).
IconImage halved(const IconImage& image);

// A directory of the images, then each image as a bottom-up bitmap with its mask.
std::vector<std::uint8_t> encodeIco(const std::vector<IconImage>& images);
