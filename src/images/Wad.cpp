/*
 * Loads a WAD2 or WAD3 texture archive whole into memory and decodes single textures from it by
 * name. open reads the file and hands its bytes to openBytes, which checks the header and
 * directory and indexes the texture lumps by lower-case name. read relies on the lump ranges
 * checked there and tests only what is inside the lump, each time a texture is asked for. When
 * openBytes fails the archive is left empty, and when read fails its output is; either way reason
 * says why.
 */
#include "images/Wad.h"

#include "files/Folder.h"
#include "files/LittleEndian.h"

#include <cstring>
#include <fstream>
#include <system_error>

namespace {

// The four-byte tag, the number of directory entries and the directory's offset.
constexpr std::size_t HEADER_BYTES = 12;
// The parts used here are the lump's offset at 0, its size at 4, its type at 12, the compression
// mark at 13 and the name at 16.
constexpr std::size_t ENTRY_BYTES = 32;
constexpr std::size_t NAME_BYTES = 16;
// A 16-byte name, width, height and four mip offsets: 16 + 4 + 4 + 4 * 4 = 40.
constexpr std::size_t MIPTEX_HEADER_BYTES = 40;
constexpr std::uint8_t QUAKE_MIPTEX_TYPE = 0x44;
constexpr std::uint8_t HALF_LIFE_MIPTEX_TYPE = 0x43;
constexpr std::size_t PALETTE_COLOURS = 256;
constexpr int MIP_LEVELS = 4;

// Whether [offset, offset + size) lies within total bytes; in 64 bits, so no sum wraps.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    // The first test guards the subtraction in the second. With a total of 100, offset 90 and size
    // 20 fail because only 10 bytes are left.
    return offset <= total && size <= total - offset;
}

// The name up to its first NUL; false when the field holds none.
bool fieldName(const std::uint8_t* field, std::string& name) {
    // The search stops at the field's 16 bytes, so a name has at most 15 characters and a missing
    // NUL does not lead into the next entry.
    const void* end = std::memchr(field, 0, NAME_BYTES);
    if (end == nullptr) {
        return false;
    }
    name.assign(reinterpret_cast<const char*>(field),
                static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - field));
    return true;
}

} // namespace

std::string lowerCaseName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        // Only ASCII letters change, whatever the locale, so names compare the same on every
        // system. Other bytes pass through as they are.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool WadArchive::open(const std::filesystem::path& file, std::string& reason) {
    const std::string name = file.filename().string();
    std::ifstream stream;
    if (!isFolder(file)) {
        stream.open(file, std::ios::binary);
    }
    if (!stream.is_open()) {
        reason = name + ": the archive cannot be opened";
        return false;
    }
    std::error_code failure;
    const std::uintmax_t size = std::filesystem::file_size(file, failure);
    // The size is limited before the buffer is allocated. On failure the size is meaningless, so
    // the reason is chosen by the error first.
    if (failure || size > MAX_WAD_BYTES) {
        reason = failure ? name + ": the archive's size cannot be read"
                         : name + ": the file is too large for a texture archive";
        return false;
    }
    std::vector<std::uint8_t> contents(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(contents.data()),
                static_cast<std::streamsize>(contents.size()));
    // Fewer bytes than the measured size means a read error or a file that changed in between; a
    // partial archive is not parsed.
    if (static_cast<std::uintmax_t>(stream.gcount()) != size) {
        reason = name + ": the archive cannot be read";
        return false;
    }
    return openBytes(file, std::move(contents), reason);
}

bool WadArchive::openBytes(const std::filesystem::path& file, std::vector<std::uint8_t> data,
                           std::string& reason) {
    *this = WadArchive{};
    const std::string name = file.filename().string();
    // Clears the whole object, since a failure in the directory loop comes after path, halfLife
    // and some lumps have been stored.
    const auto fail = [&](const char* what) {
        *this = WadArchive{};
        reason = name + ": " + what;
        return false;
    };
    if (data.size() > MAX_WAD_BYTES) {
        return fail("the file is too large for a texture archive");
    }
    // Must come before the tag and the two header words are read, which lie in these 12 bytes.
    if (data.size() < HEADER_BYTES) {
        return fail("the file is too short for a texture archive's header");
    }
    const bool quake = std::memcmp(data.data(), "WAD2", 4) == 0;
    const bool halfLifeArchive = std::memcmp(data.data(), "WAD3", 4) == 0;
    if (!quake && !halfLifeArchive) {
        return fail("not a texture archive (it does not start with WAD2 or WAD3)");
    }
    // Held in 64 bits so that count * ENTRY_BYTES is not cut to 32. Three entries at offset 1000,
    // for example, need a file of at least 1096 bytes.
    const std::uint64_t count = readLittleEndianWord(&data[4]);
    const std::uint64_t directory = readLittleEndianWord(&data[8]);
    // The directory must fit in the file, which also bounds the count before anything is kept.
    if (!inside(directory, count * ENTRY_BYTES, data.size())) {
        return fail("the directory lies outside the file");
    }
    path = file;
    halfLife = halfLifeArchive;
    const std::uint8_t miptexType = halfLife ? HALF_LIFE_MIPTEX_TYPE : QUAKE_MIPTEX_TYPE;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &data[directory + i * ENTRY_BYTES];
        Lump lump;
        lump.offset = readLittleEndianWord(entry);
        lump.size = readLittleEndianWord(entry + 4);
        // A compressed lump is still indexed; read refuses it when its texture is asked for, so
        // the rest of the archive stays usable.
        lump.compressed = entry[13] != 0;
        if (!fieldName(entry + 16, lump.name)) {
            return fail("a name in the directory has no end (no NUL in its 16 bytes)");
        }
        // Checked before the type is looked at, so a bad range in an entry of another type also
        // refuses the archive. read indexes the bytes on the strength of this test.
        if (!inside(lump.offset, lump.size, data.size())) {
            return fail("a lump lies outside the file");
        }
        // Palettes, pictures and the like share some archives; only textures are served.
        if (entry[12] != miptexType) {
            continue;
        }
        // The first lump of a name wins, as the directory lists them.
        if (byName.emplace(lowerCaseName(lump.name), lumps.size()).second) {
            // The index stored in byName is the size of lumps before this push. Pushing only when
            // the name was new keeps the two in step.
            lumps.push_back(std::move(lump));
        }
    }
    // Moved only now, because the loop above reads its entries from data.
    bytes = std::move(data);
    return true;
}

bool WadArchive::has(std::string_view name) const {
    return byName.count(lowerCaseName(name)) != 0;
}

// The spelling and order are the directory's, with later lumps of a repeated name left out.
std::vector<std::string> WadArchive::names() const {
    std::vector<std::string> out;
    out.reserve(lumps.size());
    for (const Lump& lump : lumps) {
        out.push_back(lump.name);
    }
    return out;
}

bool WadArchive::read(std::string_view name, Miptex& out, std::string& reason) const {
    out = Miptex{};
    const auto found = byName.find(lowerCaseName(name));
    const std::string prefix = path.filename().string() + ": texture " + std::string(name) + ": ";
    if (found == byName.end()) {
        reason = prefix + "not in the archive";
        return false;
    }
    const Lump& lump = lumps[found->second];
    // Empties the output again, so a caller that goes on to another archive carries nothing over
    // from this one.
    const auto fail = [&](const char* what) {
        out = Miptex{};
        reason = prefix + what;
        return false;
    };
    if (lump.compressed) {
        return fail("the lump is compressed, which the reader does not take");
    }
    // Needed before any header field is read: the last mip offset ends at byte 40 of the lump.
    if (lump.size < MIPTEX_HEADER_BYTES) {
        return fail("the lump is too short for a texture header");
    }
    const std::uint8_t* start = &bytes[lump.offset];
    const std::uint32_t width = readLittleEndianWord(start + NAME_BYTES);
    const std::uint32_t height = readLittleEndianWord(start + NAME_BYTES + 4);
    if (width == 0 || height == 0 || width > MAX_MIPTEX_SIDE || height > MAX_MIPTEX_SIDE) {
        return fail("its size is not 1 to 4096 texels a side");
    }
    // Both sides are at most 4096, so the product and every sum below fit in 64 bits.
    const std::uint64_t texels = std::uint64_t{width} * height;
    // Only mip 0 is drawn (GL makes the smaller levels), but a level outside the lump says the
    // header is damaged.
    for (int level = 0; level < MIP_LEVELS; ++level) {
        // Each level halves both sides, rounding down: 64 x 32 has 8 x 4 = 32 texels at level 3. A
        // side under 8 gives 0 texels there, and then only the offset is tested.
        const std::uint64_t levelTexels = std::uint64_t{width >> level} * (height >> level);
        // The mip offsets count from the start of the lump, not of the file, so they are held
        // against the lump's size.
        if (!inside(readLittleEndianWord(start + NAME_BYTES + 8 + 4 * level), levelTexels,
                    lump.size)) {
            static const char* const outside[MIP_LEVELS] = {
                "mip 0 lies outside the lump", "mip 1 lies outside the lump",
                "mip 2 lies outside the lump", "mip 3 lies outside the lump"};
            return fail(outside[level]);
        }
    }
    const std::uint32_t mip0 = readLittleEndianWord(start + NAME_BYTES + 8);
    if (halfLife) {
        // The palette follows mip 3, a quarter of each side (rounded down).
        const std::uint64_t mip3 = readLittleEndianWord(start + NAME_BYTES + 20);
        // For a 64 x 32 texture with its mips packed right behind the header, mip 3 starts at 40 +
        // 2048 + 512 + 128 = 2728, and the palette at 2728 + 32 = 2760.
        const std::uint64_t paletteAt = mip3 + std::uint64_t{width / 8} * (height / 8);
        // The extra 2 is the colour count stored in front of the colours.
        if (!inside(paletteAt, 2 + PALETTE_BYTES, lump.size)) {
            return fail("its palette lies outside the lump");
        }
        const std::uint8_t* colours = start + paletteAt;
        if ((colours[0] | colours[1] << 8) != PALETTE_COLOURS) {
            return fail("its palette does not hold 256 colours");
        }
        Palette palette;
        std::memcpy(palette.rgb.data(), colours + 2, PALETTE_BYTES);
        out.palette = palette;
    }
    // The directory's spelling, which may differ in case from the name asked for.
    out.name = lump.name;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(height);
    // The level 0 check above covers this range. The texels are copied out of the archive's bytes.
    out.pixels.assign(start + mip0, start + mip0 + texels);
    return true;
}
