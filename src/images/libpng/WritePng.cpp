// writePng through libpng's simplified writing interface; a negative row stride hands it the
// rows bottom first.
#include "images/Png.h"

#include <png.h>

bool writePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint8_t>& rgbaBottomUp, std::string& reason) {
    // An empty reason means the picture passed; this must come before width and height size the
    // buffer below.
    reason = pngPictureProblem(file, width, height, rgbaBottomUp);
    if (!reason.empty()) {
        return false;
    }
    const std::string name = file.filename().string();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    // Alpha is dropped and the row order kept: pixel 2 moves from bytes 8 to 10 of the source to
    // bytes 6 to 8.
    for (std::size_t pixel = 0; pixel < rgb.size() / 3; ++pixel) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
            rgb[pixel * 3 + channel] = rgbaBottomUp[pixel * 4 + channel];
        }
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGB;
    // The pointer passed below stays at the buffer's start even so: libpng itself steps to the
    // last row when the stride is negative. A width of 5 gives -15.
    const png_int_32 stride = -static_cast<png_int_32>(width * 3);
    if (png_image_write_to_file(&png, file.string().c_str(), 0, rgb.data(), stride, nullptr) == 0) {
        reason = name + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
