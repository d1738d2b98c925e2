// The texture table: ten TGA images loaded at start-up into OpenGL texture objects. Other code
// refers to a texture by its index in the table and draws with its glName.
#pragma once

#include <cstdint>

struct Texture {
    // Path of the TGA file relative to the working directory.
    char fileName[256];
    // Pixel data while loading; not valid after the upload.
    std::uint8_t* pixels;
    std::uint32_t bitsPerPixel;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t glName;
};

inline constexpr int TEXTURE_COUNT = 10;

// Table entries.
inline constexpr int FLOOR_IMAGE = 0;
inline constexpr int ROOF_IMAGE = 1;
inline constexpr int WALL_IMAGE = 2;
inline constexpr int TILE_IMAGE = 3;
inline constexpr int BURN_DECAL_IMAGE = 4;
inline constexpr int MUZZLE_FLASH_IMAGE = 5;
inline constexpr int IMPACT_FLASH_IMAGE = 6;
inline constexpr int BULLET_DECAL_IMAGE = 7;
inline constexpr int PARTICLE1_IMAGE = 8;
inline constexpr int PARTICLE2_IMAGE = 9;
