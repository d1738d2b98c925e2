#include "render/Tga.h"

#include "files/Folder.h"
#include "files/LookedFor.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>

namespace {

// Bytes 0 to 11 of every file the reader takes: no ID field, no colour map, image type 2
// (uncompressed true colour), origin (0, 0).
constexpr std::uint8_t REQUIRED_HEADER[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::size_t IMAGE_TYPE_OFFSET = 2;

void showError(MessageBoxes& messages, const char* text) {
    messages.show(text, "Error", MessageIcon::Error);
}

void showLoadFailed(MessageBoxes& messages) {
    showError(messages, "Image load failed for unknown reason.");
}

// A header that is not the one the reader takes is explained only when it names a kind of TGA
// that the user could convert; anything else is refused silently.
void reportUnsupportedType(const std::uint8_t* header, std::size_t headerSize,
                           MessageBoxes& messages) {
    if (headerSize <= IMAGE_TYPE_OFFSET) {
        return;
    }
    switch (header[IMAGE_TYPE_OFFSET]) {
    case 1:
        showError(messages,
                  "Image cannot be indexed color. \r\n Convert the image to RGB or RGBA.");
        break;
    case 3:
        showError(messages,
                  "Image cannot be greyscale color. \r\n Convert the image to RGB or RGBA.");
        break;
    case 9:
    case 10:
        showError(messages, "Image cannot be compressed. \r\n Convert the image to an "
                            "uncompressed format.");
        break;
    default:
        break;
    }
}

// Checks the headerSize bytes read of the header against what the reader takes, knowing that
// bytesAfterHeader more bytes follow it, and stores the image's dimensions. The announced pixel
// block must be sane and present before anyone allocates it.
bool readHeader(const std::uint8_t* header, std::size_t headerSize, std::uint64_t bytesAfterHeader,
                TgaImage& image, MessageBoxes& messages) {
    if (headerSize < TGA_HEADER_SIZE ||
        std::memcmp(header, REQUIRED_HEADER, sizeof REQUIRED_HEADER) != 0) {
        reportUnsupportedType(header, headerSize, messages);
        return false;
    }
    image.width = header[12] | header[13] << 8;
    image.height = header[14] | header[15] << 8;
    const std::uint32_t bitsPerPixel = header[16];
    const bool emptyImage = image.width == 0 || image.height == 0;
    const bool unsupportedDepth = bitsPerPixel != 24 && bitsPerPixel != 32;
    if (emptyImage || unsupportedDepth) {
        if (emptyImage) {
            showError(messages, "Image must have a width and height greater than 0");
        }
        if (unsupportedDepth) {
            showError(messages, "Image must be 24 or 32 bit");
        }
        return false;
    }
    image.bitsPerPixel = bitsPerPixel;
    if (image.pixelBytes() > MAX_TGA_PIXEL_BYTES || image.pixelBytes() > bytesAfterHeader) {
        showLoadFailed(messages);
        return false;
    }
    image.pixels.reset(new (std::nothrow) std::uint8_t[image.pixelBytes()]);
    if (image.pixels == nullptr) {
        showLoadFailed(messages);
        return false;
    }
    return true;
}

// Files hold blue, green, red (, alpha); OpenGL wants red first.
void swapRedAndBlue(TgaImage& image) {
    const std::size_t bytesPerPixel = image.bitsPerPixel / 8;
    std::uint8_t* pixel = image.pixels.get();
    std::uint8_t* const end = pixel + image.pixelBytes();
    for (; pixel != end; pixel += bytesPerPixel) {
        const std::uint8_t blue = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = blue;
    }
}

// Bit 5 of the image descriptor: the file's first row is the top of the picture. OpenGL takes
// the bottom row first, so such a file's rows are turned over.
constexpr std::size_t DESCRIPTOR_OFFSET = 17;
constexpr std::uint8_t TOP_ORIGIN_BIT = 0x20;

void putBottomRowFirst(const std::uint8_t* header, TgaImage& image) {
    if ((header[DESCRIPTOR_OFFSET] & TOP_ORIGIN_BIT) == 0) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * (image.bitsPerPixel / 8);
    std::uint8_t* top = image.pixels.get();
    std::uint8_t* bottom = top + (image.height - 1) * rowBytes;
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::swap_ranges(top, top + rowBytes, bottom);
    }
}

} // namespace

bool readTga(const std::uint8_t* bytes, std::size_t size, TgaImage& image, MessageBoxes& messages) {
    image = TgaImage{};
    const std::size_t headerSize = size < TGA_HEADER_SIZE ? size : TGA_HEADER_SIZE;
    if (!readHeader(bytes, headerSize, size - headerSize, image, messages)) {
        image = TgaImage{};
        return false;
    }
    std::memcpy(image.pixels.get(), bytes + TGA_HEADER_SIZE, image.pixelBytes());
    swapRedAndBlue(image);
    putBottomRowFirst(bytes, image);
    return true;
}

bool readTgaFile(const char* fileName, TgaImage& image, MessageBoxes& messages) {
    image = TgaImage{};
    std::ifstream file;
    if (!isFolder(fileName)) {
        file.open(fileName, std::ios::binary);
    }
    if (!file.is_open()) {
        showError(messages, ("Image file was not found" + lookedFor(fileName)).c_str());
        return false;
    }
    std::uint8_t header[TGA_HEADER_SIZE];
    file.read(reinterpret_cast<char*>(header), TGA_HEADER_SIZE);
    const std::size_t headerSize = static_cast<std::size_t>(file.gcount());
    // What follows the header bounds what the header may announce.
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    file.seekg(static_cast<std::streamoff>(headerSize), std::ios::beg);
    const std::uint64_t bytesAfterHeader =
        fileSize > static_cast<std::streamoff>(headerSize) ? fileSize - headerSize : 0;
    if (!readHeader(header, headerSize, bytesAfterHeader, image, messages)) {
        image = TgaImage{};
        return false;
    }
    const std::size_t pixelBytes = image.pixelBytes();
    file.read(reinterpret_cast<char*>(image.pixels.get()),
              static_cast<std::streamsize>(pixelBytes));
    if (static_cast<std::size_t>(file.gcount()) != pixelBytes) {
        image = TgaImage{};
        showLoadFailed(messages);
        return false;
    }
    swapRedAndBlue(image);
    putBottomRowFirst(header, image);
    return true;
}
