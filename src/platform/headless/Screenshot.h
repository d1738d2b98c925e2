// Pictures of the frame just rendered: the RGBA pixels of the off-screen buffer (bottom row
// first, as OpenGL keeps them) written as an uncompressed TGA, or as a PNG (images/Png.h) when
// the file name ends in ".png".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be written or the pixels do not match the size.
bool writeScreenshot(const std::string& path, int width, int height,
                     const std::vector<std::uint8_t>& rgbaBottomUp);
