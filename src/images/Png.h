// The PNG reader of loose level textures: any colour type and bit depth, as 8-bit RGBA. Linux
// decodes through libpng, Windows through its Imaging Component; both refuse an image above
// MAX_PNG_SIDE a side before allocating it.
#pragma once

#include "images/Image.h"

#include <filesystem>
#include <string>

// The largest side the engine uploads: larger images are refused rather than decoded.
inline constexpr int MAX_PNG_SIDE = 4096;

// False, with a reason naming the file, when it cannot be opened or decoded.
bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& reason);
