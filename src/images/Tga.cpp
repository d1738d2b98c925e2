/*
 * Decodes uncompressed true-colour TGA images, from memory or from a file, into rows that start at
 * the bottom. Both decoders take the same path: readHeader checks the header and sizes the pixel
 * buffer, the pixel block is copied in, then red and blue are swapped and the rows turned over if
 * needed. A refusal leaves an empty image and at least one entry in problems. readTgaImage builds
 * on the file decoder, widens the pixels to RGBA with the top row first, and joins the problems
 * into one text.
 */
#include "images/Tga.h"

#include "files/Folder.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// Bytes 0 to 11 of every file the reader takes: no ID field, no colour map, image type 2
// (uncompressed true colour), origin (0, 0).
constexpr std::uint8_t REQUIRED_HEADER[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::size_t IMAGE_TYPE_OFFSET = 2;

// Chooses the most helpful problem for a header that has already failed the comparison. A type 2
// file can end up here too, for example one with an ID field, and gives OtherHeader.
TgaProblem typeProblem(const std::uint8_t* header, std::size_t headerSize) {
    // A file cut off inside the header still gets a precise answer if its third byte was read: ten
    // bytes with type 10 give Compressed.
    if (headerSize <= IMAGE_TYPE_OFFSET) {
        return TgaProblem::OtherHeader;
    }
    switch (header[IMAGE_TYPE_OFFSET]) {
    case 1:
        return TgaProblem::IndexedColour;
    case 3:
        return TgaProblem::Greyscale;
    case 9:
    case 10:
        return TgaProblem::Compressed;
    default:
        return TgaProblem::OtherHeader;
    }
}

// Checks the headerSize bytes read of the header against what the reader takes, knowing that
// bytesAfterHeader more bytes follow it, and stores the image's dimensions. The announced pixel
// block must be sane and present before anyone allocates it.
bool readHeader(const std::uint8_t* header, std::size_t headerSize, std::uint64_t bytesAfterHeader,
                TgaPixels& image, std::vector<TgaProblem>& problems) {
    // The length is tested first, so memcmp does not look at header bytes that were not read.
    if (headerSize < TGA_HEADER_SIZE ||
        std::memcmp(header, REQUIRED_HEADER, sizeof REQUIRED_HEADER) != 0) {
        problems.push_back(typeProblem(header, headerSize));
        return false;
    }
    // Sizes are 16 bits, low byte first: bytes 0x00 0x02 make 512. The largest side is therefore
    // 65535.
    image.width = header[12] | header[13] << 8;
    image.height = header[14] | header[15] << 8;
    const std::uint32_t bitsPerPixel = header[16];
    // This test and the depth test both run before the return, so a header with both faults
    // reports both.
    if (image.width == 0 || image.height == 0) {
        problems.push_back(TgaProblem::NoSize);
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        problems.push_back(TgaProblem::BadDepth);
    }
    if (!problems.empty()) {
        return false;
    }
    // Must be set before pixelBytes() is asked, which multiplies by it. A 512 x 256 image at 24
    // bits needs 512 * 256 * 3 = 393216 bytes.
    image.bitsPerPixel = bitsPerPixel;
    if (image.pixelBytes() > MAX_TGA_PIXEL_BYTES || image.pixelBytes() > bytesAfterHeader) {
        problems.push_back(TgaProblem::DoesNotFit);
        return false;
    }
    image.pixels.resize(image.pixelBytes());
    return true;
}

// Files hold blue, green, red (, alpha); OpenGL wants red first.
void swapRedAndBlue(TgaPixels& image) {
    const std::size_t bytesPerPixel = image.bitsPerPixel / 8;
    // The buffer is a whole number of pixels of 3 or 4 bytes, so i + 2 stays inside it. Green and
    // alpha keep their places.
    for (std::size_t i = 0; i < image.pixels.size(); i += bytesPerPixel) {
        std::swap(image.pixels[i], image.pixels[i + 2]);
    }
}

// Bit 5 of the image descriptor: the file's first row is the top of the picture. OpenGL takes
// the bottom row first, so such a file's rows are turned over.
constexpr std::size_t DESCRIPTOR_OFFSET = 17;
constexpr std::uint8_t TOP_ORIGIN_BIT = 0x20;

void putBottomRowFirst(const std::uint8_t* header, TgaPixels& image) {
    if ((header[DESCRIPTOR_OFFSET] & TOP_ORIGIN_BIT) == 0) {
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * (image.bitsPerPixel / 8);
    std::uint8_t* top = image.pixels.data();
    // readHeader has refused a height of 0, so height - 1 does not wrap around.
    std::uint8_t* bottom = top + (image.height - 1) * rowBytes;
    // The two pointers close in on each other. With 3 rows, rows 0 and 2 trade places, then both
    // pointers meet at row 1, which stays.
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::swap_ranges(top, top + rowBytes, bottom);
    }
}

// Drops the dimensions and pixels readHeader may already have stored, so a caller does not see
// half an image. It returns false so that the decoders can leave through it.
bool refuse(TgaPixels& image) {
    image = TgaPixels{};
    return false;
}

const char* problemText(TgaProblem problem) {
    switch (problem) {
    case TgaProblem::NotFound:
        return "the file cannot be opened";
    case TgaProblem::IndexedColour:
        return "an indexed-colour TGA (convert it to RGB or RGBA)";
    case TgaProblem::Greyscale:
        return "a greyscale TGA (convert it to RGB or RGBA)";
    case TgaProblem::Compressed:
        return "a compressed TGA (convert it to an uncompressed one)";
    case TgaProblem::OtherHeader:
        return "not an uncompressed true-colour TGA";
    case TgaProblem::NoSize:
        return "the image has no width or no height";
    case TgaProblem::BadDepth:
        return "the image is neither 24 nor 32 bits a pixel";
    case TgaProblem::DoesNotFit:
        return "the pixels are larger than the limit or than the file";
    }
    return "";
}

} // namespace

bool decodeTga(const std::uint8_t* bytes, std::size_t size, TgaPixels& image,
               std::vector<TgaProblem>& problems) {
    image = TgaPixels{};
    problems.clear();
    // Capped at the bytes there are, so size - headerSize below cannot wrap for a short input.
    const std::size_t headerSize = std::min(size, TGA_HEADER_SIZE);
    if (!readHeader(bytes, headerSize, size - headerSize, image, problems)) {
        return refuse(image);
    }
    // readHeader succeeded, so a full header and at least pixelBytes() bytes after it are present,
    // and the buffer has that size.
    std::memcpy(image.pixels.data(), bytes + TGA_HEADER_SIZE, image.pixelBytes());
    swapRedAndBlue(image);
    putBottomRowFirst(bytes, image);
    return true;
}

bool decodeTgaFile(const std::filesystem::path& fileName, TgaPixels& image,
                   std::vector<TgaProblem>& problems) {
    image = TgaPixels{};
    problems.clear();
    std::ifstream file;
    // On some systems a folder can be opened as a stream; ruled out here, it is reported as
    // NotFound.
    if (!isFolder(fileName)) {
        file.open(fileName, std::ios::binary);
    }
    if (!file.is_open()) {
        problems.push_back(TgaProblem::NotFound);
        return false;
    }
    std::uint8_t header[TGA_HEADER_SIZE];
    file.read(reinterpret_cast<char*>(header), TGA_HEADER_SIZE);
    // A file shorter than the header gives fewer bytes and sets the stream's fail state, which has
    // to be cleared before the seeks below can work.
    const std::size_t headerSize = static_cast<std::size_t>(file.gcount());
    // What follows the header bounds what the header may announce.
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff fileSize = file.tellg();
    file.seekg(static_cast<std::streamoff>(headerSize), std::ios::beg);
    // tellg gives -1 when it fails. That counts as 0 bytes here, so a header that is otherwise
    // good ends in DoesNotFit.
    const std::uint64_t bytesAfterHeader =
        fileSize > static_cast<std::streamoff>(headerSize) ? fileSize - headerSize : 0;
    if (!readHeader(header, headerSize, bytesAfterHeader, image, problems)) {
        return refuse(image);
    }
    file.read(reinterpret_cast<char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixelBytes()));
    // The size was measured earlier, so this catches a read error or a file that has shrunk since.
    if (static_cast<std::size_t>(file.gcount()) != image.pixelBytes()) {
        problems.push_back(TgaProblem::DoesNotFit);
        return refuse(image);
    }
    swapRedAndBlue(image);
    putBottomRowFirst(header, image);
    return true;
}

bool readTgaImage(const std::filesystem::path& file, RgbaImage& image, std::string& reason) {
    image = RgbaImage{};
    TgaPixels pixels;
    std::vector<TgaProblem> problems;
    if (!decodeTgaFile(file, pixels, problems)) {
        reason = file.filename().string() + ":";
        for (std::size_t i = 0; i < problems.size(); ++i) {
            // The first problem follows the colon, later ones a semicolon, as in "wall.tga: the
            // image has no width or no height; the image is neither 24 nor 32 bits a pixel".
            reason += (i ? "; " : " ") + std::string(problemText(problems[i]));
        }
        return false;
    }
    image.width = static_cast<int>(pixels.width);
    image.height = static_cast<int>(pixels.height);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const std::size_t bytesPerPixel = pixels.bitsPerPixel / 8;
    // The decoder's rows run bottom first; an RgbaImage's top first.
    for (int y = 0; y < image.height; ++y) {
        // Output row y comes from input row height - 1 - y: with 4 rows, row 0 is read from row 3.
        const std::uint8_t* in = &pixels.pixels[static_cast<std::size_t>(image.height - 1 - y) *
                                                image.width * bytesPerPixel];
        std::uint8_t* out = &image.rgba[static_cast<std::size_t>(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, in += bytesPerPixel, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            // A 24-bit image has no alpha, so its pixels become fully opaque.
            out[3] = bytesPerPixel == 4 ? in[3] : 255;
        }
    }
    return true;
}
