// A texture's palette indices turned into RGBA pixels: the image as it is drawn, the mask of its
// fullbright texels, and a sky's two layers.
#pragma once

#include "images/Image.h"
#include "images/Palette.h"
#include "images/Wad.h"

// The texture in the given palette (its own, for a WAD3 texture, whatever is passed), opaque; in
// a fence texture index 255 is transparent.
RgbaImage miptexImage(const Miptex& texture, const Palette& palette, bool fence);

// Only the fullbright texels (indices 224 to 255, but not a fence's 255) opaque in their colour,
// the rest transparent black; empty when the texture has none or has a palette of its own
// (a WAD3 palette has no fullbright range).
RgbaImage fullbrightImage(const Miptex& texture, const Palette& palette, bool fence);

struct SkyLayers {
    // The right half, behind: opaque.
    RgbaImage far;
    // The left half, in front: index 0 transparent.
    RgbaImage near;
};

// A sky texture (256 x 128 in Quake, any even width here) cut into its two square-ish halves.
SkyLayers skyLayers(const Miptex& texture, const Palette& palette);
