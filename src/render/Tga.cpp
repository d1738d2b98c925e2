/*
 * Gets an image ready for the renderer in two stages: the decoder fills a local TgaPixels, then a
 * copy of its pixels goes into an array the caller's TgaImage owns. Both entry points empty the
 * image first, so a refusal at either stage leaves it without pixels and with zero sizes. Problems
 * the decoder lists are shown in list order, each in a box of its own, before false is returned.
 */
#include "render/Tga.h"

#include "files/LookedFor.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

void showError(MessageBoxes& messages, const char* text) {
    messages.show(text, "Error", MessageIcon::Error);
}

// A header that is not the one the reader takes is explained only when it names a kind of TGA
// that the user could convert; anything else is refused silently.
void showProblems(const std::vector<TgaProblem>& problems, const char* fileName,
                  MessageBoxes& messages) {
    for (const TgaProblem problem : problems) {
        switch (problem) {
        case TgaProblem::NotFound:
            // The joined string is a temporary that lives until the end of this statement, so its
            // c_str() stays valid while the box is shown.
            showError(messages, ("Image file was not found" + lookedFor(fileName)).c_str());
            break;
        case TgaProblem::IndexedColour:
            showError(messages,
                      "Image cannot be indexed color. \r\n Convert the image to RGB or RGBA.");
            break;
        case TgaProblem::Greyscale:
            showError(messages,
                      "Image cannot be greyscale color. \r\n Convert the image to RGB or RGBA.");
            break;
        case TgaProblem::Compressed:
            showError(messages, "Image cannot be compressed. \r\n Convert the image to an "
                                "uncompressed format.");
            break;
        case TgaProblem::OtherHeader:
            break;
        case TgaProblem::NoSize:
            showError(messages, "Image must have a width and height greater than 0");
            break;
        case TgaProblem::BadDepth:
            showError(messages, "Image must be 24 or 32 bit");
            break;
        case TgaProblem::DoesNotFit:
            showError(messages, "Image load failed for unknown reason.");
            break;
        }
    }
}

// Expects an image already emptied by the caller: the sizes are written only once the array
// exists, so a failed allocation leaves them at zero.
bool keep(const TgaPixels& decoded, TgaImage& image, MessageBoxes& messages) {
    // With nothrow, running out of memory gives null and a message instead of an exception. The
    // bytes start uninitialised; the memcpy below fills them all.
    image.pixels.reset(new (std::nothrow) std::uint8_t[decoded.pixelBytes()]);
    if (image.pixels == nullptr) {
        showProblems({TgaProblem::DoesNotFit}, "", messages);
        return false;
    }
    image.width = decoded.width;
    image.height = decoded.height;
    image.bitsPerPixel = decoded.bitsPerPixel;
    std::memcpy(image.pixels.get(), decoded.pixels.data(), decoded.pixelBytes());
    return true;
}

} // namespace

bool readTga(const std::uint8_t* bytes, std::size_t size, TgaImage& image, MessageBoxes& messages) {
    // Assigning an empty image also frees the pixels it held before.
    image = TgaImage{};
    TgaPixels decoded;
    std::vector<TgaProblem> problems;
    if (!decodeTga(bytes, size, decoded, problems)) {
        showProblems(problems, "", messages);
        return false;
    }
    return keep(decoded, image, messages);
}

bool readTgaFile(const char* fileName, TgaImage& image, MessageBoxes& messages) {
    image = TgaImage{};
    TgaPixels decoded;
    std::vector<TgaProblem> problems;
    if (!decodeTgaFile(fileName, decoded, problems)) {
        showProblems(problems, fileName, messages);
        return false;
    }
    return keep(decoded, image, messages);
}
