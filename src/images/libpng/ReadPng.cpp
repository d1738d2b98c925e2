// readPng through libpng's simplified reading interface, which converts every colour type and
// depth to the format asked for.
#include "images/Png.h"

#include "files/Folder.h"

#include <png.h>

// The image is emptied first and filled only after the last check, so a false return leaves it
// empty with the reason set.
bool readPng(const std::filesystem::path& file, RgbaImage& image, std::string& reason) {
    image = RgbaImage{};
    const std::string name = file.filename().string();
    if (isFolder(file)) {
        reason = name + ": the file cannot be opened";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, file.string().c_str()) == 0) {
        reason = name + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    // Only the header has been read so far: the sides are checked before a buffer is sized from
    // them.
    if (png.width == 0 || png.height == 0 || png.width > MAX_PNG_SIDE ||
        png.height > MAX_PNG_SIDE) {
        reason = name + ": the image is not 1 to 4096 pixels a side";
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    // The size macro works from png.format, so the format must be set first: at four bytes a
    // pixel, a 3 x 2 image takes 24.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without gaps, top row first. A finished read releases
    // libpng's own state, so the success path has nothing to free.
    if (png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) == 0) {
        reason = name + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba = std::move(pixels);
    return true;
}
