#include "platform/headless/Screenshot.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

void putLittle16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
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

// RGB, 8 bits per channel, rows top first, compressed by libpng. False when libpng fails, for
// example when the disk is full.
bool writePng(std::FILE* file, int width, int height, const Bytes& rgbaBottomUp) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        // libpng only reads the rows; its interface takes them as writable.
        rows[static_cast<std::size_t>(row)] = const_cast<png_bytep>(
            rgbaBottomUp.data() + static_cast<std::size_t>(height - 1 - row) * width * 4);
    }
    // libpng reports its errors by a jump back here.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each pixel's fourth byte, the alpha, is dropped.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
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
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                               std::fclose);
    if (!file) {
        return false;
    }
    if (endsWith(path, ".png")) {
        return writePng(file.get(), width, height, rgbaBottomUp) && std::fflush(file.get()) == 0;
    }
    const Bytes encoded = encodeTga(width, height, rgbaBottomUp);
    return std::fwrite(encoded.data(), 1, encoded.size(), file.get()) == encoded.size();
}
