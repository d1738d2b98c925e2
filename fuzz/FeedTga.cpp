/*
 * Decodes one input twice, from memory and through a file path, and checks that both routes agree
 * on result, messages and image. A refused input must leave both images empty. For an accepted
 * one, the memory image is compared with the input bytes and the file image with the memory image.
 * The input must be written to the file before its path is read, since the file object is kept
 * from call to call.
 */
#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "render/Tga.h"

#include <cstring>

namespace {

bool empty(const TgaImage& image) {
    return image.width == 0 && image.height == 0 && image.bitsPerPixel == 0 &&
           image.pixels == nullptr;
}

// A decoded image is the file's pixel block with red and blue swapped in every pixel.
void checkDecoded(const std::uint8_t* bytes, std::size_t size, const TgaImage& image) {
    feedCheck(image.width > 0 && image.height > 0, "an image read has a width and a height");
    feedCheck(image.bitsPerPixel == 24 || image.bitsPerPixel == 32,
              "an image read has 24 or 32 bits per pixel");
    feedCheck(image.pixels != nullptr, "an image read has pixels");
    const std::size_t pixelBytes = image.pixelBytes();
    feedCheck(pixelBytes <= MAX_TGA_PIXEL_BYTES, "an image read stays within the size limit");
    // The header size is tested first because the subtraction is unsigned: for a shorter input it
    // would wrap to a huge number and the bound would mean nothing.
    feedCheck(size >= TGA_HEADER_SIZE && pixelBytes <= size - TGA_HEADER_SIZE,
              "an image read was all in the file");
    const std::size_t bytesPerPixel = image.bitsPerPixel / 8;
    const std::uint8_t* stored = bytes + TGA_HEADER_SIZE;
    const std::uint8_t* pixel = image.pixels.get();
    for (std::size_t i = 0; i < pixelBytes; i += bytesPerPixel) {
        // With 24 bits, stored bytes 1 2 3 must come out as 3 2 1; with 32 bits the fourth byte
        // must also stay unchanged.
        const bool swapped = pixel[i] == stored[i + 2] && pixel[i + 1] == stored[i + 1] &&
                             pixel[i + 2] == stored[i] &&
                             (bytesPerPixel == 3 || pixel[i + 3] == stored[i + 3]);
        feedCheck(swapped, "pixels are the file's with red and blue swapped");
    }
}

} // namespace

void feedTga(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-tga");
    KeptMessageBoxes fromMemory;
    KeptMessageBoxes fromFile;

    TgaImage memoryImage;
    const bool readFromMemory = readTga(bytes, size, memoryImage, fromMemory);
    file.write(bytes, size);
    TgaImage fileImage;
    const bool readFromFile = readTgaFile(file.path().c_str(), fileImage, fromFile);

    feedCheck(readFromMemory == readFromFile, "memory and file give the same result");
    feedCheck(fromMemory.texts == fromFile.texts, "memory and file give the same messages");
    if (!readFromMemory) {
        feedCheck(empty(memoryImage) && empty(fileImage), "a refused image is left empty");
        feedCheck(fromMemory.texts.size() <= 2, "a refused image shows at most two messages");
        return;
    }
    feedCheck(fromMemory.texts.empty(), "an image read shows no message");
    checkDecoded(bytes, size, memoryImage);
    feedCheck(fileImage.width == memoryImage.width && fileImage.height == memoryImage.height &&
                  fileImage.bitsPerPixel == memoryImage.bitsPerPixel,
              "memory and file give the same image size");
    // The sizes were compared first, so one pixelBytes() serves as the length for both buffers.
    feedCheck(std::memcmp(fileImage.pixels.get(), memoryImage.pixels.get(),
                          memoryImage.pixelBytes()) == 0,
              "memory and file give the same pixels");
}
