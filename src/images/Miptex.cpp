/*
 * Turns palette indices into RGBA, choosing the alpha texel by texel. Whole images and sky halves
 * are column ranges cut by one helper, while the fullbright mask starts all zero and gets only its
 * bright texels written. A texture's own palette takes precedence over the one passed in.
 */
#include "images/Miptex.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::uint8_t OPAQUE = 255;
constexpr int SKY_CLEAR_INDEX = 0;

const Palette& coloursOf(const Miptex& texture, const Palette& palette) {
    return texture.palette ? *texture.palette : palette;
}

void putTexel(std::uint8_t* out, const Palette& palette, int index, std::uint8_t alpha) {
    // Three bytes per colour: index 255 reads bytes 765 to 767, the last of the 768, so a one-byte
    // index stays inside the table.
    const std::uint8_t* colour = &palette.rgb[static_cast<std::size_t>(index) * 3];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
    out[3] = alpha;
}

RgbaImage blankImage(int width, int height) {
    RgbaImage image;
    image.width = width;
    image.height = height;
    // The cast comes first so that the product is formed in size_t, not int. fullbrightImage
    // relies on the zero fill for its transparent texels.
    image.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return image;
}

// Columns [first, first + width) of the texture; with clearIndex >= 0 that index is transparent.
RgbaImage columns(const Miptex& texture, const Palette& palette, int first, int width,
                  int clearIndex) {
    RgbaImage image = blankImage(width, texture.height);
    // Pointers by offset: a 1-texel-wide sky has halves of no columns and no pixels at all.
    for (int y = 0; y < texture.height; ++y) {
        const std::uint8_t* row =
            texture.pixels.data() + static_cast<std::size_t>(y) * texture.width;
        std::uint8_t* out = image.rgba.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const int index = row[first + x];
            // A clearIndex of -1 matches no texel, as indices run from 0 to 255. A cleared texel
            // keeps its palette colour; only its alpha is zero.
            putTexel(out, palette, index, index == clearIndex ? 0 : OPAQUE);
        }
    }
    return image;
}

} // namespace

RgbaImage miptexImage(const Miptex& texture, const Palette& palette, bool fence) {
    return columns(texture, coloursOf(texture, palette), 0, texture.width,
                   fence ? FENCE_INDEX : -1);
}

RgbaImage fullbrightImage(const Miptex& texture, const Palette& palette, bool fence) {
    const auto bright = [fence](std::uint8_t index) {
        return index >= FIRST_FULLBRIGHT_INDEX && !(fence && index == FENCE_INDEX);
    };
    if (texture.palette || std::none_of(texture.pixels.begin(), texture.pixels.end(), bright)) {
        return {};
    }
    RgbaImage image = blankImage(texture.width, texture.height);
    for (std::size_t i = 0; i < texture.pixels.size(); ++i) {
        if (bright(texture.pixels[i])) {
            putTexel(&image.rgba[i * 4], palette, texture.pixels[i], OPAQUE);
        }
    }
    return image;
}

SkyLayers skyLayers(const Miptex& texture, const Palette& palette) {
    const Palette& colours = coloursOf(texture, palette);
    // Width 256 gives half 128: the far layer takes columns 128 to 255, the near one 0 to 127.
    const int half = texture.width / 2;
    return {columns(texture, colours, half, half, -1),
            columns(texture, colours, 0, half, SKY_CLEAR_INDEX)};
}
