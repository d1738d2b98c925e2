/*
 * Checks where TextureLibrary takes each texture and the palette from, and what it warns about.
 * The fixture lays out a small game folder on disk, with texture names shared between archives so
 * that the order of search shows in the result. A test adds files, opens a library on a wad key
 * and looks names up; the source string tells which file won. The warnings are compared as a whole
 * list in most tests, so the order of the lookups matters. The last test does the same with real
 * levels, where they are installed.
 */
#include "images/TextureLibrary.h"

#include "level/MapFile.h"
#include "lighting/TempDirectory.h"
#include "support/WadWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

namespace {

// A TGA file of one opaque pixel.
std::vector<std::uint8_t> pixelTga() {
    // 1 x 1 at 24 bits. The file holds blue, green, red, so 10, 20, 30 is read as the RGBA pixel
    // 30, 20, 10, 255.
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
}

// A game folder as level authors lay it out: game/maps/level.map with two archives beside it,
// game/maps/textures/ with a third and loose images, and a separate texture folder.
class LevelFolders : public testing::Test {
protected:
    // "shared" lies in a.wad and b.wad, spelt differently and with a different last argument,
    // which shows up in the first pixel. "extra" lies in c.wad and d.wad. The other names lie in
    // one archive each, so finding one proves that its archive was searched.
    void SetUp() override {
        maps = dir.path() / "game" / "maps";
        textures = maps / LEVEL_TEXTURES_FOLDER;
        folder = dir.path() / "more";
        // The folders must exist before the archives are written into them. gfx stays empty until
        // a test puts a palette there.
        for (const fs::path& p : {textures, folder, dir.path() / "game" / "gfx"}) {
            fs::create_directories(p);
        }
        // Only the path is used: the level itself is never written, and its wad key is handed to
        // open as text.
        level = maps / "level.map";
        write(maps / "a.wad", {patternTexture("shared", 8, 8, 1), patternTexture("onlyA", 8, 8)});
        write(maps / "b.wad", {patternTexture("SHARED", 8, 8, 2), patternTexture("onlyB", 8, 8)});
        write(textures / "c.wad", {patternTexture("extra", 8, 8)});
        write(folder / "d.wad", {patternTexture("far", 8, 8), patternTexture("extra", 8, 8)});
    }

    // ASSERT_TRUE leaves the function with a plain return, so a helper that uses it must return
    // void.
    static void write(const fs::path& path, const std::vector<WadTexture>& textures) {
        ASSERT_TRUE(writeWad(path, makeWad(WadFormat::Quake, textures)));
    }

    // Opens a new library on each call, so it sees the files as they are at that moment. key is
    // the level's list of archives, separated by semicolons; folder plays the texture folder named
    // by the user.
    TextureLibrary open(std::string_view key) const {
        TextureLibrary library;
        library.open(level, key, {folder});
        return library;
    }

    // The root that the paths below lie under.
    TempDirectory dir;
    fs::path maps;
    fs::path textures;
    fs::path folder;
    fs::path level;
};

// A name to look up and the source it must report: "wad:" or "image:" with the file's name, or
// "built-in".
struct Lookup {
    const char* texture;
    const char* source;
};

// Looks the names up in the order given, on the caller's library, so that the caller can check the
// warnings afterwards.
void expectSources(TextureLibrary& library, const std::vector<Lookup>& lookups) {
    for (const Lookup& lookup : lookups) {
        EXPECT_EQ(library.find(lookup.texture).source(), lookup.source) << lookup.texture;
    }
}

TEST_F(LevelFolders, FirstArchiveOfTheKeyWins) {
    TextureLibrary ab = open("a.wad;b.wad");
    // The lookups differ in case from the names in the archives: case must not matter.
    expectSources(ab, {{"shared", "wad:a.wad"}, {"onlyb", "wad:b.wad"}, {"ONLYA", "wad:a.wad"}});
    // The pixel proves that the texture's content, and not just its label, comes from the first
    // archive.
    EXPECT_EQ(ab.find("shared").miptex.pixels[0], 1);
    EXPECT_TRUE(ab.warnings().empty());
    TextureLibrary ba = open("b.wad;a.wad");
    expectSources(ba, {{"shared", "wad:b.wad"}});
    EXPECT_EQ(ba.find("shared").miptex.pixels[0], 2);
}

TEST_F(LevelFolders, KeyPathsThatDoNotResolveAreFoundByFileName) {
    // An editor's paths: relative to somewhere else, Windows separators, any case, absolute.
    TextureLibrary library =
        open(" ../../../../texture-wads/B.WAD ;..\\wads\\c.wad;" + (folder / "d.wad").string());
    // "extra" is also in d.wad, but c.wad stands earlier in the key.
    expectSources(library, {{"shared", "wad:b.wad"}, {"extra", "wad:c.wad"}, {"far", "wad:d.wad"}});
    // The archives are listed in the key's order, each with the path where it was really found.
    EXPECT_EQ(library.archives(),
              (std::vector<fs::path>{maps / "b.wad", textures / "c.wad", folder / "d.wad"}));
    EXPECT_TRUE(library.warnings().empty());
}

TEST_F(LevelFolders, TextureInNoNamedArchiveComesFromAnotherWithAWarning) {
    TextureLibrary library = open("a.wad");
    // "extra" comes from the level's own textures folder before the user's folder. "far" is asked
    // for twice but must be warned about once, and "nowhere", which no archive has, gives no
    // warning: five lookups, three warnings.
    expectSources(library, {{"onlyb", "wad:b.wad"},
                            {"extra", "wad:c.wad"},
                            {"far", "wad:d.wad"},
                            {"nowhere", "built-in"},
                            {"far", "wad:d.wad"}});
    EXPECT_EQ(library.find("nowhere").kind, TextureSourceKind::None);
    EXPECT_EQ(library.warnings(),
              (std::vector<std::string>{
                  "onlyb: in none of the archives the level names; taken from b.wad",
                  "extra: in none of the archives the level names; taken from c.wad",
                  "far: in none of the archives the level names; taken from d.wad"}));
}

TEST_F(LevelFolders, MissingAndDamagedArchivesAreWarningsAndSkipped) {
    // Five bytes, the WAD2 mark and one more, so the file ends inside its header.
    ASSERT_TRUE(writeBytesFile(maps / "broken.wad", {'W', 'A', 'D', '2', 1}));
    TextureLibrary library = open("secret.wad;broken.wad;b.wad");
    expectSources(library, {{"shared", "wad:b.wad"}});
    // Only the archive that could be read is listed; the other two appear as warnings, in the
    // key's order.
    EXPECT_EQ(library.archives(), std::vector<fs::path>{maps / "b.wad"});
    EXPECT_EQ(library.warnings(),
              (std::vector<std::string>{
                  "secret.wad: the level names this texture archive, but it is neither where the "
                  "level says nor beside the level, in its textures folder or in a texture folder",
                  "broken.wad: the file is too short for a texture archive's header; its textures "
                  "are skipped"}));
}

TEST_F(LevelFolders, LooseImagesOverrideArchives) {
    // Spelt with a capital so that the source string tells it from the user's shared.tga:
    // "image:shared.tga" below means that the user's folder won.
    ASSERT_TRUE(writeBytesFile(textures / "Shared.tga", pixelTga()));
    // A '*' name's image is spelt with '#'; the level's own textures folder loses to a folder the
    // user names.
    ASSERT_TRUE(writeBytesFile(folder / "#water.tga", pixelTga()));
    // The rival of Shared.tga above; it must also win over the "shared" of both archives.
    ASSERT_TRUE(writeBytesFile(folder / "shared.tga", pixelTga()));
    // In one folder a .tga comes before a .png.
    ASSERT_TRUE(writeBytesFile(folder / "onlya.png", {1, 2, 3}));
    // The .png beside it is three meaningless bytes. Since no warning names it, the .tga was taken
    // without complaint about the other.
    ASSERT_TRUE(writeBytesFile(folder / "onlya.tga", pixelTga()));
    // A loose image that does not read leaves the archive's texture.
    ASSERT_TRUE(writeBytesFile(folder / "onlyb.tga", {0, 0, 10}));
    TextureLibrary library = open("a.wad;b.wad");
    expectSources(library, {{"shared", "image:shared.tga"},
                            {"*water", "image:#water.tga"},
                            {"onlya", "image:onlya.tga"},
                            {"onlyb", "wad:b.wad"}});
    // The "textures/" prefix is dropped, the case ignored and '*' turned into '#', which leads to
    // #water.tga.
    const FoundTexture water = library.find("textures/*WATER");
    EXPECT_EQ(water.file, folder / "#water.tga");
    EXPECT_EQ(water.image.rgba, (std::vector<std::uint8_t>{30, 20, 10, 255}));
    EXPECT_EQ(library.warnings(),
              std::vector<std::string>{"onlyb.tga: a compressed TGA (convert it to an "
                                       "uncompressed one); the texture is taken from elsewhere"});
}

TEST_F(LevelFolders, LooseImageNamesNeverReachTheFileSystem) {
    // From the level's textures folder "../../secret" would lead exactly here, and from maps
    // "../secret" would, so a name used as a path would find this image.
    ASSERT_TRUE(writeBytesFile(dir.path() / "game" / "secret.tga", pixelTga()));
    TextureLibrary library = open("a.wad");
    expectSources(library, {{"../../secret", "built-in"}, {"../secret", "built-in"}});
}

// Palettes that differ in their first byte, to tell which was taken.
void writePalette(const fs::path& path, std::uint8_t first, std::size_t size = PALETTE_BYTES) {
    std::vector<std::uint8_t> bytes(size, 0);
    if (size > 0) {
        bytes[0] = first;
    }
    ASSERT_TRUE(writeBytesFile(path, bytes));
}

TEST_F(LevelFolders, PaletteComesFromTheGameFolderThenBesideTheLevelThenATextureFolder) {
    const fs::path game = dir.path() / "game" / "gfx" / "palette.lmp";
    const fs::path beside = maps / "palette.lmp";
    const fs::path inFolder = folder / "palette.lmp";
    // The places are filled from the weakest to the strongest. Each new file must win over those
    // already there, so the first byte goes 3, 2, 1; in the opposite order the later files would
    // change nothing.
    EXPECT_EQ(open("").paletteSource(), "built-in");
    EXPECT_EQ(open("").palette().rgb, builtInPalette().rgb);
    writePalette(inFolder, 3);
    EXPECT_EQ(open("").paletteSource(), inFolder.string());
    EXPECT_EQ(open("").palette().rgb[0], 3);
    writePalette(beside, 2);
    EXPECT_EQ(open("").palette().rgb[0], 2);
    writePalette(game, 1);
    EXPECT_EQ(open("").palette().rgb[0], 1);
    // A damaged one is passed over with a warning.
    writePalette(game, 1, 100);
    const TextureLibrary library = open("");
    // The next place in the order is used, the palette beside the level, and not the built-in one.
    EXPECT_EQ(library.palette().rgb[0], 2);
    EXPECT_EQ(library.warnings(),
              std::vector<std::string>{"palette.lmp: a palette is 768 bytes (256 colours of red, "
                                       "green, blue), this file is 100 bytes; another palette is "
                                       "taken"});
}

TEST_F(LevelFolders, UnreadableTextureFolderIsAWarning) {
    TextureLibrary library;
    library.open(level, "a.wad", {dir.path() / "absent"});
    expectSources(library, {{"shared", "wad:a.wad"}});
    // ASSERT stops the test here if the list is empty, before its first element is read.
    ASSERT_EQ(library.warnings().size(), 1u);
    // This warning begins with the folder's whole path, not just its last name; what follows the
    // fixed words is left open.
    EXPECT_EQ(library.warnings()[0].rfind(
                  (dir.path() / "absent").string() + ": the texture folder cannot be read", 0),
              0u);
}

// Editor and compiler tools: never drawn, and not in the archives the levels name.
bool toolTexture(const std::string& name) {
    // Names are put in lower case before the search, so the entries here must be lower case too.
    static const std::set<std::string> tools = {"skip",     "clip",        "trigger",   "hint",
                                                "hintskip", "origin",      "nodraw",    "null",
                                                "caulk",    "clipmonster", "clipplayer"};
    return tools.count(lowerCaseName(name)) != 0;
}

// What the test needs from a level: its wad key, empty if it has none, and each texture name once,
// however many faces use it.
struct SharedLevel {
    std::string wadKey;
    std::set<std::string> textures;
};

// Gives false when the map cannot be read or has no entities. The parser's messages are dropped.
bool readSharedLevel(const fs::path& path, SharedLevel& level) {
    MapFile map;
    std::vector<MapMessage> messages;
    if (!readMapFile(path.string(), map, messages) || map.entities.empty()) {
        return false;
    }
    // The first entity of a map is the world, and the wad key belongs to it. A level without the
    // key is no failure.
    if (const std::string* key = map.entities[0].value("wad")) {
        level.wadKey = *key;
    }
    // Doors and other entities have brushes of their own, so the walk covers more than the
    // world's.
    for (const MapEntity& entity : map.entities) {
        for (const MapBrush& brush : entity.brushes) {
            for (const MapFace& face : brush.faces) {
                level.textures.insert(face.texture);
            }
        }
    }
    return true;
}

TEST(SharedLevels, EveryTextureIsFoundInTheLibreQuakeArchives) {
    const fs::path shared = SANDREL_SHARED_LEVELS;
    const fs::path wads = shared / "lq" / "texture-wads";
    // The levels are optional: without their archives the test is skipped and does not fail.
    if (!fs::is_directory(wads)) {
        GTEST_SKIP() << "no " << wads;
    }
    std::vector<fs::path> levels = {shared / "e3m4.map"};
    for (const fs::directory_entry& entry : fs::directory_iterator(shared / "lq/lq1/maps")) {
        if (entry.path().extension() == ".map") {
            levels.push_back(entry.path());
        }
    }
    for (const fs::path& path : levels) {
        SharedLevel level;
        ASSERT_TRUE(readSharedLevel(path, level)) << path;
        // With no names the loop below would check nothing and still pass.
        ASSERT_FALSE(level.textures.empty()) << path;
        TextureLibrary library;
        library.open(path, level.wadKey, {wads});
        EXPECT_FALSE(library.archives().empty()) << path;
        for (const std::string& name : level.textures) {
            // The archives do not have these names, so looking them up would fail the test for no
            // good reason.
            if (toolTexture(name)) {
                continue;
            }
            const FoundTexture found = library.find(name);
            // A texture found nowhere would have the kind None.
            EXPECT_EQ(found.kind, TextureSourceKind::Wad) << path << ": " << name;
            EXPECT_GT(found.miptex.width, 0) << name;
        }
        if (path.filename() == "e3m4.map") {
            // This level uses a texture from an archive its key does not name. The lookup comes
            // before the warnings are read, so its warning is already in the list.
            EXPECT_EQ(library.find("flat_01_a").source(), "wad:lq_palette.wad");
            const std::vector<std::string>& warnings = library.warnings();
            EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                                "flat_01_a: in none of the archives the level names; taken from "
                                "lq_palette.wad"),
                      warnings.end());
            // One warning must begin with this archive's name; the reason after it is not checked.
            EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
                return w.rfind("lq_secret.wad: ", 0) == 0;
            }));
        } else {
            // The lq1 levels lie in a game folder: its gfx/palette.lmp is theirs.
            EXPECT_EQ(library.paletteSource(), (shared / "lq/lq1/gfx/palette.lmp").string());
        }
    }
}

} // namespace
