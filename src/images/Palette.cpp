/*
 * Reads a palette into a local copy and hands it over only when the size is exact, so a failed
 * read leaves the caller's palette as it was.
 */
#include "images/Palette.h"

#include "files/Folder.h"

#include <fstream>

bool readPalette(const std::filesystem::path& path, Palette& palette, std::string& reason) {
    const std::string name = path.filename().string();
    std::ifstream file;
    // A folder leaves the stream closed, so it takes the same error path as a failed open.
    if (!isFolder(path)) {
        file.open(path, std::ios::binary);
    }
    if (!file.is_open()) {
        reason = name + ": the palette cannot be opened";
        return false;
    }
    Palette read;
    file.read(reinterpret_cast<char*>(read.rgb.data()), PALETTE_BYTES);
    const auto got = static_cast<std::size_t>(file.gcount());
    // One byte more tells a longer file from an exact one without reading it all.
    const bool longer = got == PALETTE_BYTES && file.get() != std::ifstream::traits_type::eof();
    // A file of 700 bytes is reported with that count, one of 769 as longer.
    if (got != PALETTE_BYTES || longer) {
        reason = name +
                 ": a palette is 768 bytes (256 colours of red, green, blue), this file is " +
                 (longer ? "longer" : std::to_string(got) + " bytes");
        return false;
    }
    palette = read;
    return true;
}
