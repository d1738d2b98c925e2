// The pixels of an image as the readers give them, before anything is uploaded: RGBA, four bytes
// a pixel, row 0 the image's top row as level editors show it (v runs down the image).
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool empty() const { return width == 0 || height == 0; }
};
