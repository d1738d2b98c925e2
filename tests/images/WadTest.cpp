/*
 * Checks the texture archive and palette readers, mostly on archives that makeWad builds in
 * memory. The plain tests read good data back and compare names, sizes, pixels and palettes. The
 * table tests start from a good archive, overwrite a few bytes at the offsets WadFile keeps, and
 * compare the reason word for word. One table holds damage that stops the archive from opening,
 * the other damage that shows only when the texture is read. The palette tests do the same with
 * raw files around the one accepted size, 768 bytes.
 */
#include "images/Wad.h"

#include "lighting/TempDirectory.h"
#include "support/WadWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(Wad, QuakeArchiveServesItsTexturesByNameInAnyCase) {
    TempDirectory dir;
    const WadTexture brick = patternTexture("Brick_1", 16, 8);
    // 24 x 40: a side that is a multiple of 8 but not a power of two.
    const WadTexture odd = patternTexture("+0odd", 24, 40, 3, 200);
    ASSERT_TRUE(writeWad(dir / "test.wad", makeWad(WadFormat::Quake, {brick, odd})));

    WadArchive wad;
    std::string reason;
    ASSERT_TRUE(wad.open(dir / "test.wad", reason)) << reason;
    // Names come back in directory order with the case they were stored in. Lookups ignore case
    // but need the whole name, so brick does not find Brick_1.
    EXPECT_EQ(wad.names(), (std::vector<std::string>{"Brick_1", "+0odd"}));
    EXPECT_TRUE(wad.has("brick_1"));
    EXPECT_TRUE(wad.has("BRICK_1"));
    EXPECT_FALSE(wad.has("brick"));

    Miptex texture;
    ASSERT_TRUE(wad.read("BRICK_1", texture, reason)) << reason;
    EXPECT_EQ(texture.name, "Brick_1");
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(texture.height, 8);
    EXPECT_EQ(texture.pixels, brick.pixels);
    EXPECT_FALSE(texture.palette);
    // The same Miptex is used again, so this read must replace the size and pixels of the first.
    ASSERT_TRUE(wad.read("+0ODD", texture, reason)) << reason;
    EXPECT_EQ(texture.width, 24);
    EXPECT_EQ(texture.height, 40);
    EXPECT_EQ(texture.pixels, odd.pixels);

    EXPECT_FALSE(wad.read("missing", texture, reason));
    EXPECT_EQ(reason, "test.wad: texture missing: not in the archive");
}

TEST(Wad, HalfLifeTexturesCarryTheirOwnPalette) {
    TempDirectory dir;
    WadTexture texture = patternTexture("wall", 16, 16);
    Palette own;
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i) {
        // The bytes fall from 255 to 0 three times over the 768: index 0 gives 255, 255 gives 0
        // and 256 gives 255 again. A palette read a few bytes off would therefore differ.
        own.rgb[i] = static_cast<std::uint8_t>(255 - i % 256);
    }
    texture.palette = own;
    ASSERT_TRUE(writeWad(dir / "hl.wad", makeWad(WadFormat::HalfLife, {texture})));

    WadArchive wad;
    std::string reason;
    ASSERT_TRUE(wad.open(dir / "hl.wad", reason)) << reason;
    Miptex read;
    ASSERT_TRUE(wad.read("wall", read, reason)) << reason;
    EXPECT_EQ(read.pixels, texture.pixels);
    ASSERT_TRUE(read.palette);
    EXPECT_EQ(read.palette->rgb, own.rgb);
}

TEST(Wad, LumpsOfOtherTypesAreNotTextures) {
    WadTexture picture = patternTexture("conchars", 8, 8);
    picture.type = 0x42;
    WadArchive wad;
    std::string reason;
    // The lump of another type is passed over; it does not make the archive fail to open.
    ASSERT_TRUE(wad.openBytes("mixed.wad",
                              makeWad(WadFormat::Quake, {picture, patternTexture("a", 8, 8)}).bytes,
                              reason));
    EXPECT_EQ(wad.names(), std::vector<std::string>{"a"});
    EXPECT_FALSE(wad.has("conchars"));
}

// Damage to the header or the directory: the archive is refused with one reason naming the file.
struct ArchiveDamage {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Changes the finished bytes in place. A lambda converts to this pointer only if it captures
    // nothing.
    void (*damage)(WadFile&);
    const char* reason;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const ArchiveDamage& c) {
    return out << c.name;
}

class DamagedArchive : public testing::TestWithParam<ArchiveDamage> {};

TEST_P(DamagedArchive, IsRefusedWithItsReason) {
    WadFile wad = makeWad(WadFormat::Quake,
                          {patternTexture("first", 16, 16), patternTexture("second", 8, 8)});
    GetParam().damage(wad);
    TempDirectory dir;
    ASSERT_TRUE(writeWad(dir / "lq_x.wad", wad));
    WadArchive archive;
    std::string reason;
    EXPECT_FALSE(archive.open(dir / "lq_x.wad", reason));
    EXPECT_EQ(reason, std::string("lq_x.wad: ") + GetParam().reason);
    // Nothing of a refused archive may stay listed, not even the first texture when the damage is
    // in the second entry.
    EXPECT_TRUE(archive.names().empty());
}

// The header is a 4-byte magic, the lump count at byte 4 and the directory offset at byte 8. The
// large values test the range arithmetic: in 32 bits, offset 0xfffffff0 plus two 32-byte entries
// would wrap to 48 and seem to lie inside the file. The directory ends the file, so taking off the
// last byte is enough to cut it.
INSTANTIATE_TEST_SUITE_P(
    Wad, DamagedArchive,
    testing::Values(
        ArchiveDamage{"Empty", [](WadFile& w) { w.bytes.clear(); },
                      "the file is too short for a texture archive's header"},
        ArchiveDamage{"TruncatedHeader", [](WadFile& w) { w.bytes.resize(7); },
                      "the file is too short for a texture archive's header"},
        ArchiveDamage{"BadMagic", [](WadFile& w) { w.bytes[3] = '9'; },
                      "not a texture archive (it does not start with WAD2 or WAD3)"},
        ArchiveDamage{"TruncatedDirectory", [](WadFile& w) { w.bytes.pop_back(); },
                      "the directory lies outside the file"},
        ArchiveDamage{"DirectoryOutside", [](WadFile& w) { putWadWord(w.bytes, 8, 0xfffffff0u); },
                      "the directory lies outside the file"},
        ArchiveDamage{"AbsurdCount", [](WadFile& w) { putWadWord(w.bytes, 4, 0x7fffffffu); },
                      "the directory lies outside the file"},
        ArchiveDamage{"LumpOutside",
                      [](WadFile& w) {
                          // Byte 4 of the second entry is its lump's size. Added in 32 bits to an
                          // offset of 256 or more, 0xffffff00 would wrap to a small number.
                          putWadWord(w.bytes, w.directoryOffset + WAD_ENTRY_BYTES + 4, 0xffffff00u);
                      },
                      "a lump lies outside the file"},
        ArchiveDamage{"UnterminatedName",
                      [](WadFile& w) { std::memset(&w.bytes[w.directoryOffset + 16], 'x', 16); },
                      "a name in the directory has no end (no NUL in its 16 bytes)"}),
    [](const testing::TestParamInfo<ArchiveDamage>& info) { return info.param.name; });

// Damage inside one texture's lump: that texture fails, the other still reads.
struct LumpDamage {
    const char* name;
    WadFormat format;
    // The second argument is the lump's byte offset in the file; rows that change the directory
    // entry instead leave it unused.
    void (*damage)(WadFile&, std::size_t lump);
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const LumpDamage& c) {
    return out << c.name;
}

class DamagedLump : public testing::TestWithParam<LumpDamage> {};

TEST_P(DamagedLump, FailsOnlyThatTexture) {
    WadFile wad =
        makeWad(GetParam().format, {patternTexture("bad", 16, 16), patternTexture("good", 8, 8)});
    GetParam().damage(wad, wad.lumpOffsets[0]);
    WadArchive archive;
    std::string reason;
    // The archive must still open: a texture's own header is checked when it is read.
    ASSERT_TRUE(archive.openBytes("lq_x.wad", wad.bytes, reason)) << reason;
    Miptex texture;
    EXPECT_FALSE(archive.read("bad", texture, reason));
    EXPECT_EQ(reason, std::string("lq_x.wad: texture bad: ") + GetParam().reason);
    EXPECT_TRUE(texture.pixels.empty());
    EXPECT_TRUE(archive.read("good", texture, reason)) << reason;
}

// Writes into the first directory entry, which belongs to the texture named bad. The field is a
// byte offset inside that entry, so 4 is the lump's size.
void setDirectoryWord(WadFile& w, std::size_t field, std::uint32_t value) {
    putWadWord(w.bytes, w.directoryOffset + field, value);
}

// A texture header has its width at byte 16, its height at 20 and four mip offsets from 24 to 36,
// which makes 40 bytes, so a lump size of 39 is one short. Byte 13 of a directory entry marks
// compression. The expected reasons rely on the side limits being checked before the mip ranges.
INSTANTIATE_TEST_SUITE_P(
    Wad, DamagedLump,
    testing::Values(
        LumpDamage{"Compressed", WadFormat::Quake,
                   [](WadFile& w, std::size_t) { w.bytes[w.directoryOffset + 13] = 1; },
                   "the lump is compressed, which the reader does not take"},
        LumpDamage{"TooShortForHeader", WadFormat::Quake,
                   [](WadFile& w, std::size_t) { setDirectoryWord(w, 4, 39); },
                   "the lump is too short for a texture header"},
        LumpDamage{"ZeroWidth", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) { putWadWord(w.bytes, at + 16, 0); },
                   "its size is not 1 to 4096 texels a side"},
        LumpDamage{"HugeSide", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) { putWadWord(w.bytes, at + 20, 8192); },
                   "its size is not 1 to 4096 texels a side"},
        // 0x10000 x 0x10000 wraps to 0 in 32 bits: the product must not.
        LumpDamage{"OverflowingProduct", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) {
                       putWadWord(w.bytes, at + 16, 0x10000);
                       putWadWord(w.bytes, at + 20, 0x10000);
                   },
                   "its size is not 1 to 4096 texels a side"},
        LumpDamage{"TooLargeForTheLump", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) {
                       // 4096 is the largest side allowed, so the size passes, but mip 0 would
                       // then need 16777216 bytes in a lump made for 16 x 16.
                       putWadWord(w.bytes, at + 16, 4096);
                       putWadWord(w.bytes, at + 20, 4096);
                   },
                   "mip 0 lies outside the lump"},
        LumpDamage{"MipOffsetOutside", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) { putWadWord(w.bytes, at + 24, 0xfffffff0u); },
                   "mip 0 lies outside the lump"},
        LumpDamage{"Mip3OffsetOutside", WadFormat::Quake,
                   [](WadFile& w, std::size_t at) { putWadWord(w.bytes, at + 36, 0x7ffffff0u); },
                   "mip 3 lies outside the lump"},
        LumpDamage{"PaletteOutside", WadFormat::HalfLife,
                   [](WadFile& w, std::size_t) {
                       // The header, the four mips of a 16 x 16 texture (256 + 64 + 16 + 4 = 340
                       // bytes) and 100 bytes more: the pixels fit, while the palette, a 2-byte
                       // count and 768 bytes, is cut.
                       setDirectoryWord(w, 4, MIPTEX_HEADER_BYTES + 256 + 64 + 16 + 4 + 100);
                   },
                   "its palette lies outside the lump"},
        LumpDamage{"PaletteCount", WadFormat::HalfLife,
                   [](WadFile& w, std::size_t at) {
                       // The palette's count follows the last mip. 256 is stored as the bytes 0
                       // and 1, so 255 in the low byte makes it 511.
                       const std::size_t colours = at + MIPTEX_HEADER_BYTES + 256 + 64 + 16 + 4;
                       w.bytes[colours] = 255;
                   },
                   "its palette does not hold 256 colours"}),
    [](const testing::TestParamInfo<LumpDamage>& info) { return info.param.name; });

TEST(Palette, ReadsExactly768Bytes) {
    TempDirectory dir;
    std::vector<std::uint8_t> bytes(PALETTE_BYTES);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the value modulo 256: index 37 gives 259, stored as 3. As 7 is odd, any
        // 256 bytes in a row are all different.
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    }
    ASSERT_TRUE(writeBytesFile(dir / "palette.lmp", bytes));
    Palette palette;
    std::string reason;
    ASSERT_TRUE(readPalette(dir / "palette.lmp", palette, reason)) << reason;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), palette.rgb.begin()));
}

struct PaletteCase {
    const char* name;
    std::size_t size;
    const char* reason;
};

class DamagedPalette : public testing::TestWithParam<PaletteCase> {};

TEST_P(DamagedPalette, IsRefusedAndLeavesThePaletteAsItWas) {
    TempDirectory dir;
    // The parentheses matter: they ask for that many copies of the value 9, and for none when the
    // size is 0.
    ASSERT_TRUE(writeBytesFile(dir / "palette.lmp", std::vector<std::uint8_t>(GetParam().size, 9)));
    Palette palette = builtInPalette();
    std::string reason;
    EXPECT_FALSE(readPalette(dir / "palette.lmp", palette, reason));
    EXPECT_EQ(reason, GetParam().reason);
    // A reader that filled the palette before it knew the file's size would leave 9s here.
    EXPECT_EQ(palette.rgb, builtInPalette().rgb);
}

// 767 and 769 sit on either side of the accepted size. A file that is too long is reported without
// its size.
INSTANTIATE_TEST_SUITE_P(
    Palette, DamagedPalette,
    testing::Values(PaletteCase{"Empty", 0,
                                "palette.lmp: a palette is 768 bytes (256 colours of red, green, "
                                "blue), this file is 0 bytes"},
                    PaletteCase{"Truncated", 767,
                                "palette.lmp: a palette is 768 bytes (256 colours of red, green, "
                                "blue), this file is 767 bytes"},
                    PaletteCase{"Longer", 769,
                                "palette.lmp: a palette is 768 bytes (256 colours of red, green, "
                                "blue), this file is longer"}),
    [](const testing::TestParamInfo<PaletteCase>& info) { return info.param.name; });

TEST(Palette, MissingFileIsAReason) {
    Palette palette;
    std::string reason;
    EXPECT_FALSE(readPalette("/nonexistent/palette.lmp", palette, reason));
    EXPECT_EQ(reason, "palette.lmp: the palette cannot be opened");
}

TEST(Palette, BuiltInIsLibreQuakes) {
    const std::filesystem::path shared =
        std::filesystem::path(SANDREL_SHARED_LEVELS) / "lq/lq1/gfx/palette.lmp";
    if (!std::filesystem::exists(shared)) {
        // Ends the test as skipped, not failed, because the comparison needs a palette file from
        // the shared levels.
        GTEST_SKIP() << "no " << shared;
    }
    Palette palette;
    std::string reason;
    ASSERT_TRUE(readPalette(shared, palette, reason)) << reason;
    EXPECT_EQ(palette.rgb, builtInPalette().rgb);
}

} // namespace
