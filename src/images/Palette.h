// The 256 colours that a Quake texture's indices name: 768 bytes of red, green, blue. A level's
// game folder may carry its own (gfx/palette.lmp); the engine has LibreQuake's built in.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

inline constexpr std::size_t PALETTE_BYTES = 768;
// Indices from here up are fullbright: drawn at full strength whatever the light.
inline constexpr int FIRST_FULLBRIGHT_INDEX = 224;
// The index a fence texture leaves transparent.
inline constexpr int FENCE_INDEX = 255;

struct Palette {
    std::array<std::uint8_t, PALETTE_BYTES> rgb{};
};

// Reads a palette file, which must be exactly 768 bytes. False, with the reason naming the file,
// otherwise.
bool readPalette(const std::filesystem::path& path, Palette& palette, std::string& reason);

// LibreQuake's gfx/palette.lmp.
const Palette& builtInPalette();
