// Writes small PNG files of any colour type and depth by hand (stored deflate blocks, no
// compression), so that a test can give a PNG reader every kind of file without a PNG library.
//
//     writePng(path, {width, height, PNG_RGB, 8, rows});
//
// rows holds the scanlines as the file stores them, without their filter bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

enum PngColourType : std::uint8_t {
    PNG_GREY = 0,
    PNG_RGB = 2,
    PNG_PALETTE = 3,
    PNG_GREY_ALPHA = 4,
    PNG_RGBA = 6,
};

struct PngPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PngColourType colourType = PNG_RGBA;
    std::uint8_t bitDepth = 8;
    // Packed scanlines, top first, each ceil(width x channels x depth / 8) bytes.
    std::vector<std::uint8_t> rows;
    // PNG_PALETTE: the colours (RGB) and their alphas (tRNS, may be shorter or empty).
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> alphas;
};

namespace png_writer {

inline std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size, std::uint32_t crc) {
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return crc;
}

inline void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

inline void chunk(std::vector<std::uint8_t>& out, const char* type,
                  const std::vector<std::uint8_t>& data) {
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, ~crc32(&out[start], out.size() - start, 0xffffffffu));
}

inline int channels(PngColourType type) {
    switch (type) {
    case PNG_RGB:
        return 3;
    case PNG_GREY_ALPHA:
        return 2;
    case PNG_RGBA:
        return 4;
    default:
        return 1;
    }
}

} // namespace png_writer

inline std::vector<std::uint8_t> pngBytes(const PngPicture& picture) {
    using namespace png_writer;
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    putBigEndian(header, picture.width);
    putBigEndian(header, picture.height);
    header.insert(header.end(), {picture.bitDepth, picture.colourType, 0, 0, 0});
    chunk(out, "IHDR", header);
    if (picture.colourType == PNG_PALETTE) {
        chunk(out, "PLTE", picture.palette);
        if (!picture.alphas.empty()) {
            chunk(out, "tRNS", picture.alphas);
        }
    }
    // Each scanline behind filter byte 0, in one zlib stream of stored blocks.
    const std::size_t rowBytes =
        (picture.width * channels(picture.colourType) * picture.bitDepth + 7) / 8;
    std::vector<std::uint8_t> raw;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), picture.rows.begin() + static_cast<std::ptrdiff_t>(y * rowBytes),
                   picture.rows.begin() + static_cast<std::ptrdiff_t>((y + 1) * rowBytes));
    }
    std::vector<std::uint8_t> zlib = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t size = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + size == raw.size();
        zlib.push_back(last ? 1 : 0);
        zlib.push_back(static_cast<std::uint8_t>(size));
        zlib.push_back(static_cast<std::uint8_t>(size >> 8));
        zlib.push_back(static_cast<std::uint8_t>(~size));
        zlib.push_back(static_cast<std::uint8_t>(~size >> 8));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                    raw.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    } while (at < raw.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, b << 16 | a);
    chunk(out, "IDAT", zlib);
    chunk(out, "IEND", {});
    return out;
}

inline bool writePng(const std::filesystem::path& path, const PngPicture& picture) {
    const std::vector<std::uint8_t> bytes = pngBytes(picture);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}
