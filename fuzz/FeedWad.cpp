/*
 * Opens one input as a texture archive twice, from memory and from a file, and checks that both
 * agree on the result, the reason for a refusal, the names and the texels. Each listed texture
 * that can be read also goes through the conversions to images, whose sizes are checked against
 * the texture. A refused archive ends the feed early, while a refused texture only ends its own
 * turn.
 */
#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "images/Miptex.h"
#include "images/Wad.h"

#include <string>
#include <vector>

namespace {

constexpr std::size_t ENTRY_BYTES = 32;
constexpr std::size_t MIPTEX_HEADER_BYTES = 40;

// A texture read is as large as it says, within the limits, and all of it came from the input.
void checkTexture(const Miptex& texture, std::size_t size) {
    // The sides are checked before they are multiplied, so the product below comes from positive
    // numbers and stays small: 4096 x 4096 is 16777216 texels.
    feedCheck(texture.width >= 1 && texture.width <= MAX_MIPTEX_SIDE && texture.height >= 1 &&
                  texture.height <= MAX_MIPTEX_SIDE,
              "a texture read is 1 to 4096 texels a side");
    const std::size_t texels = static_cast<std::size_t>(texture.width) * texture.height;
    feedCheck(texture.pixels.size() == texels, "a texture read has width x height indices");
    // This is a lower bound: a 16 x 16 texture needs at least 256 + 40 = 296 bytes of input.
    feedCheck(texels + MIPTEX_HEADER_BYTES <= size, "a texture read was all in the file");

    const Palette& palette = builtInPalette();
    const RgbaImage image = miptexImage(texture, palette, true);
    feedCheck(image.width == texture.width && image.height == texture.height &&
                  image.rgba.size() == texels * 4,
              "the image of a texture is its size");
    const RgbaImage bright = fullbrightImage(texture, palette, false);
    feedCheck(bright.empty() || bright.rgba.size() == texels * 4,
              "a fullbright mask is empty or the texture's size");
    // Every texture is split as if it were a sky, whatever its name or shape. The halves round
    // down, so a texture 1 texel wide must give layers of width 0.
    const SkyLayers sky = skyLayers(texture, palette);
    feedCheck(sky.far.width == texture.width / 2 && sky.near.width == texture.width / 2 &&
                  sky.far.rgba.size() == sky.near.rgba.size(),
              "a sky's layers are each half the texture");
}

} // namespace

void feedWad(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-wad");
    file.write(bytes, size);

    WadArchive fromMemory;
    WadArchive fromFile;
    std::string memoryReason;
    std::string fileReason;
    // The archive in memory is opened under the path of the file, so that a reason mentioning the
    // name reads the same in both.
    const bool openedInMemory = fromMemory.openBytes(
        file.path(), std::vector<std::uint8_t>(bytes, bytes + size), memoryReason);
    const bool openedFile = fromFile.open(file.path(), fileReason);
    feedCheck(openedInMemory == openedFile, "memory and file give the same result");
    if (!openedInMemory) {
        feedCheck(memoryReason == fileReason, "memory and file give the same reason");
        feedCheck(!memoryReason.empty(), "a refused archive says why");
        feedCheck(fromMemory.names().empty(), "a refused archive serves no texture");
        return;
    }
    const std::vector<std::string> names = fromMemory.names();
    feedCheck(names == fromFile.names(), "memory and file give the same names");
    // Three names, for example, need an input of at least 96 bytes, which also bounds the loop
    // below by the size of the input.
    feedCheck(names.size() * ENTRY_BYTES <= size, "every texture has its directory entry");
    for (const std::string& name : names) {
        feedCheck(name.size() < 16 && fromMemory.has(name), "every name listed is served");
        Miptex texture;
        std::string reason;
        // A listed texture may still be refused. The texture is a new one for each name, so
        // indices left in it could only come from the failed read.
        if (!fromMemory.read(name, texture, reason)) {
            feedCheck(!reason.empty() && texture.pixels.empty(),
                      "a texture refused says why and holds nothing");
            continue;
        }
        checkTexture(texture, size);
        Miptex again;
        feedCheck(fromFile.read(name, again, reason) && again.pixels == texture.pixels,
                  "memory and file give the same texture");
    }
}
