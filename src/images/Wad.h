// Texture archives: WAD2 (Quake: miptex lumps, the palette kept outside) and WAD3 (Half-Life:
// each miptex carries its own palette). An archive is read into memory once and a texture is
// decoded when asked for, so a damaged lump fails alone while the rest of the archive serves.
//
// Layout, little-endian: a 12-byte header ("WAD2" or "WAD3", the lump count, the directory's
// offset); the directory, 32 bytes a lump (offset, size on disk, size, type, compression, two
// bytes of padding, a 16-byte name padded with NULs); each miptex lump a 40-byte header (16-byte
// name, width, height, the offsets of its four mip levels from the lump's start) and the levels,
// mip 0 width x height indices with its top row first. A WAD3 miptex is followed, after mip 3, by
// a 2-byte colour count (256) and its 768-byte palette.
#pragma once

#include "images/Palette.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A texture side the reader takes: the largest texture GL implementations of the engine's era
// accept, and far above any Quake texture. A larger side is a damaged header. Sides need not be
// powers of two nor multiples of 16 (real archives hold both); each mip level is a quarter of the
// one before, its sides rounded down, and must lie in the lump like mip 0.
inline constexpr int MAX_MIPTEX_SIDE = 4096;
// A larger file is not a texture archive (the largest real ones are a few megabytes): it is
// refused before anything is allocated for it.
inline constexpr std::uintmax_t MAX_WAD_BYTES = 256u * 1024u * 1024u;

struct Miptex {
    std::string name;
    int width = 0;
    int height = 0;
    // Mip 0's palette indices, width x height, row 0 on top.
    std::vector<std::uint8_t> pixels;
    // The texture's own colours (WAD3); WAD2 textures use the level's palette.
    std::optional<Palette> palette;
};

class WadArchive {
public:
    // Reads the whole file and its directory. False, with a reason naming the file and what is
    // wrong, for a file that is no archive or whose directory is damaged.
    bool open(const std::filesystem::path& file, std::string& reason);
    // The same for bytes already in memory, named as a file would be in reasons.
    bool openBytes(const std::filesystem::path& file, std::vector<std::uint8_t> bytes,
                   std::string& reason);

    const std::filesystem::path& file() const { return path; }
    // Texture names are matched in any case.
    bool has(std::string_view name) const;
    // The textures' names as the directory spells them, in its order (the first of each name).
    std::vector<std::string> names() const;
    // Decodes a texture. False, with the reason, when it is not there or its lump is damaged.
    bool read(std::string_view name, Miptex& out, std::string& reason) const;

private:
    struct Lump {
        std::string name;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
        bool compressed = false;
    };

    std::filesystem::path path;
    bool halfLife = false;
    std::vector<std::uint8_t> bytes;
    std::vector<Lump> lumps;
    std::unordered_map<std::string, std::size_t> byName;
};

// ASCII lower case, the way texture names are compared.
std::string lowerCaseName(std::string_view name);
