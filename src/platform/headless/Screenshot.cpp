#include "platform/headless/Screenshot.h"

#include <array>
#include <cstdio>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

void putLittle16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void putBig32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
    }
}

// 24-bit true colour, origin at the bottom left: the rows go out in the buffer's order.
Bytes encodeTga(int width, int height, const Bytes& rgba) {
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    putLittle16(out, static_cast<unsigned>(width));
    putLittle16(out, static_cast<unsigned>(height));
    out.push_back(24);
    out.push_back(0);
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        out.push_back(rgba[i + 2]);
        out.push_back(rgba[i + 1]);
        out.push_back(rgba[i]);
    }
    return out;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

void putChunk(Bytes& out, const char type[4], const Bytes& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    putBig32(out, crc32(typed.data(), typed.size()));
}

// RGB, 8 bits per channel, rows top first, in stored (uncompressed) deflate blocks.
Bytes encodePng(int width, int height, const Bytes& rgba) {
    Bytes raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
    for (int row = height - 1; row >= 0; --row) {
        raw.push_back(0);
        const std::size_t start = static_cast<std::size_t>(row) * width * 4;
        for (int x = 0; x < width; ++x) {
            const std::size_t i = start + static_cast<std::size_t>(x) * 4;
            raw.insert(raw.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        }
    }

    Bytes zlib = {0x78, 0x01};
    constexpr std::size_t BLOCK = 65535;
    for (std::size_t offset = 0; offset < raw.size() || offset == 0; offset += BLOCK) {
        const std::size_t length = std::min(BLOCK, raw.size() - offset);
        const bool last = offset + length >= raw.size();
        zlib.push_back(last ? 1 : 0);
        putLittle16(zlib, static_cast<unsigned>(length));
        putLittle16(zlib, static_cast<unsigned>(~length & 0xFFFF));
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(offset),
                    raw.begin() + static_cast<std::ptrdiff_t>(offset + length));
        if (last) {
            break;
        }
    }
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putBig32(zlib, (b << 16) | a);

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    putBig32(header, static_cast<std::uint32_t>(width));
    putBig32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", zlib);
    putChunk(out, "IEND", {});
    return out;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

bool writeScreenshot(const std::string& path, int width, int height, const Bytes& rgbaBottomUp) {
    if (width <= 0 || height <= 0 ||
        rgbaBottomUp.size() != static_cast<std::size_t>(width) * height * 4) {
        return false;
    }
    const Bytes encoded = endsWith(path, ".png") ? encodePng(width, height, rgbaBottomUp)
                                                 : encodeTga(width, height, rgbaBottomUp);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               std::fclose);
    if (!file) {
        return false;
    }
    return std::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size();
}
