// The TGA writer: uncompressed true-colour (24 or 32 bits) or grey images with the plain
// 18-byte header the engine's TGA reader accepts. The lightmap baker writes its images with it.
#pragma once

#include <cstdint>

// Creates the file (or writes over the one that is there, which then holds exactly the new image)
// and writes width × height pixels of bitsPerPixel bits from
// pixels, first row at the bottom. For three or more bytes a pixel the first and third byte of
// every pixel are swapped in the caller's buffer first (red-green-blue becomes the file's
// blue-green-red), in place. False when the file cannot be created or written, or when the
// size or depth does not fit the header (more than 65535 pixels a side, a depth that is not a
// whole number of bytes from 8 to 32 bits).
bool writeTGA(const char* fileName, int width, int height, int bitsPerPixel, std::uint8_t* pixels);
