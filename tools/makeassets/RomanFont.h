// The HUD font "roman.glf": the printable ASCII characters of a TrueType serif face rasterised
// with FreeType into one luminance-alpha texture, with a glyph table of quad sizes and texture
// rectangles, in the layout the engine's font loader reads.
#pragma once

#include <string>

// Writes the font file; false with the reason in error when the face cannot be read or the file
// cannot be written.
bool writeRomanFont(const std::string& facePath, const std::string& outputPath, std::string& error);
