// Writes small WAD2 (Quake) and WAD3 (Half-Life) texture archives for tests and fixtures.
//
//     WadFile wad = makeWad(WadFormat::Quake, {checkerTexture("brick", 16, 16)});
//     writeWad(dir / "test.wad", wad);
//
// The layout is always the same, so a test can damage a known field: the 12-byte header, then
// each lump in the order given (lumpOffsets[i]), then the directory (directoryOffset), 32 bytes
// an entry. A texture lump is its 40-byte header (name, width, height, four mip offsets), the
// four mip levels (each a quarter of the one before, by taking every 2nd, 4th, 8th texel), and in
// WAD3 the colour count 256 and the texture's palette.
#pragma once

#include "images/Palette.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

enum class WadFormat { Quake, HalfLife };

struct WadTexture {
    // Written into 16 bytes: up to 15 characters keep a NUL after them.
    std::string name;
    int width = 0;
    int height = 0;
    // Mip 0, width x height indices, top row first.
    std::vector<std::uint8_t> pixels;
    // WAD3 only: the texture's own colours (a grey ramp when not given).
    std::optional<Palette> palette;
    // The directory's type byte; 0 for the format's texture type (0x44 WAD2, 0x43 WAD3).
    std::uint8_t type = 0;
    std::uint8_t compression = 0;
};

struct WadFile {
    std::vector<std::uint8_t> bytes;
    std::size_t directoryOffset = 0;
    std::vector<std::size_t> lumpOffsets;
};

inline constexpr std::size_t WAD_HEADER_BYTES = 12;
inline constexpr std::size_t WAD_ENTRY_BYTES = 32;
inline constexpr std::size_t MIPTEX_HEADER_BYTES = 40;

// Overwrites the little-endian 32-bit word at offset.
inline void putWadWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A texture whose index at (x, y) is (x + y * width) % modulo + first: every texel known.
inline WadTexture patternTexture(const std::string& name, int width, int height, int first = 0,
                                 int modulo = 256) {
    WadTexture texture{name, width, height, {}, std::nullopt, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            texture.pixels.push_back(static_cast<std::uint8_t>((x + y * width) % modulo + first));
        }
    }
    return texture;
}

inline Palette greyPalette() {
    Palette palette;
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i) {
        palette.rgb[i] = static_cast<std::uint8_t>(i / 3);
    }
    return palette;
}

inline WadFile makeWad(WadFormat format, const std::vector<WadTexture>& textures) {
    WadFile wad;
    std::vector<std::uint8_t>& out = wad.bytes;
    out.resize(WAD_HEADER_BYTES);
    std::memcpy(out.data(), format == WadFormat::Quake ? "WAD2" : "WAD3", 4);
    std::vector<std::size_t> sizes;
    for (const WadTexture& texture : textures) {
        const std::size_t start = out.size();
        wad.lumpOffsets.push_back(start);
        out.resize(start + MIPTEX_HEADER_BYTES);
        std::memcpy(&out[start], texture.name.data(),
                    std::min<std::size_t>(texture.name.size(), 16));
        putWadWord(out, start + 16, static_cast<std::uint32_t>(texture.width));
        putWadWord(out, start + 20, static_cast<std::uint32_t>(texture.height));
        for (int level = 0; level < 4; ++level) {
            putWadWord(out, start + 24 + 4 * level, static_cast<std::uint32_t>(out.size() - start));
            const int step = 1 << level;
            for (int y = 0; y < texture.height / step; ++y) {
                for (int x = 0; x < texture.width / step; ++x) {
                    out.push_back(
                        texture
                            .pixels[static_cast<std::size_t>(y * step) * texture.width + x * step]);
                }
            }
        }
        if (format == WadFormat::HalfLife) {
            const Palette palette = texture.palette ? *texture.palette : greyPalette();
            out.push_back(0);
            out.push_back(1);
            out.insert(out.end(), palette.rgb.begin(), palette.rgb.end());
        }
        sizes.push_back(out.size() - start);
    }
    wad.directoryOffset = out.size();
    putWadWord(out, 4, static_cast<std::uint32_t>(textures.size()));
    putWadWord(out, 8, static_cast<std::uint32_t>(wad.directoryOffset));
    for (std::size_t i = 0; i < textures.size(); ++i) {
        const std::size_t entry = out.size();
        out.resize(entry + WAD_ENTRY_BYTES);
        putWadWord(out, entry, static_cast<std::uint32_t>(wad.lumpOffsets[i]));
        putWadWord(out, entry + 4, static_cast<std::uint32_t>(sizes[i]));
        putWadWord(out, entry + 8, static_cast<std::uint32_t>(sizes[i]));
        const std::uint8_t texturesType = format == WadFormat::Quake ? 0x44 : 0x43;
        out[entry + 12] = textures[i].type != 0 ? textures[i].type : texturesType;
        out[entry + 13] = textures[i].compression;
        std::memcpy(&out[entry + 16], textures[i].name.data(),
                    std::min<std::size_t>(textures[i].name.size(), 16));
    }
    return wad;
}

inline bool writeBytesFile(const std::filesystem::path& path,
                           const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

inline bool writeWad(const std::filesystem::path& path, const WadFile& wad) {
    return writeBytesFile(path, wad.bytes);
}
