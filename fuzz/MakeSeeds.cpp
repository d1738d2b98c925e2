// makefuzzseeds: writes the seed inputs of the fuzz targets with the engine's own writers.
//
//     makefuzzseeds <corpus directory> <run directory>
//
// The run directory is where the build put the assets (makeassets' images and "roman.glf", the
// spline file "default.spn"). Seeds are kept to a few kilobytes so that the fuzzer mutates
// headers and tables rather than pixel data: small images from the lightmap TGA writer, the
// smallest image of the texture table, "roman.glf" with its texture cut down, the spline file
// as it ships, the first milliseconds of the gunshot through the WAV encoder that writes
// "gunshot.wav", small texture archives of both kinds from the tests' archive writer. Every run
// writes the same bytes.
#include "level/MapFile.h"
#include "lighting/TgaWriter.h"
#include "makesound/Gunshot.h"
#include "render/Font.h"
#include "support/WadWriter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool readBytes(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return static_cast<bool>(file) || file.eof();
}

bool writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// A lightmap-like picture: a smooth gradient, with alpha rising across it for 32 bits.
bool writeGradient(const fs::path& path, int width, int height, int bitsPerPixel) {
    const int bytesPerPixel = bitsPerPixel / 8;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * bytesPerPixel);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel =
                &pixels[(static_cast<std::size_t>(y) * width + x) * bytesPerPixel];
            for (int c = 0; c < bytesPerPixel; ++c) {
                pixel[c] = static_cast<std::uint8_t>((x * 255 / width + y * 64 + c * 85) & 0xff);
            }
        }
    }
    return writeTGA(path.c_str(), width, height, bitsPerPixel, pixels.data());
}

bool writeTgaSeeds(const fs::path& directory, const fs::path& runDirectory) {
    std::vector<std::uint8_t> particle;
    return writeGradient(directory / "lightmap-16x16.tga", 16, 16, 24) &&
           writeGradient(directory / "rgba-4x3.tga", 4, 3, 32) &&
           writeGradient(directory / "grey-4x4.tga", 4, 4, 8) &&
           readBytes(runDirectory / "particle1.tga", particle) && !particle.empty() &&
           writeBytes(directory / "particle1.tga", particle);
}

void putWord(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The font's glyphs from firstChar to lastChar over the top-left width x height texels of its
// texture, in the font file's layout.
std::vector<std::uint8_t> cutFont(const Font& font, const std::vector<std::uint8_t>& texels,
                                  int firstChar, int lastChar, int width, int height) {
    std::vector<std::uint8_t> bytes;
    for (const int value : {FONT_TEXTURE_NAME, width, height, firstChar, lastChar, 0}) {
        putWord(bytes, static_cast<std::uint32_t>(value));
    }
    for (int c = firstChar; c <= lastChar; ++c) {
        const Glyph& glyph = font.glyphs[c - font.firstChar];
        for (const float value :
             {glyph.width, glyph.height, glyph.s1, glyph.t1, glyph.s2, glyph.t2}) {
            putWord(bytes, std::bit_cast<std::uint32_t>(value));
        }
    }
    for (int t = 0; t < height; ++t) {
        const auto row = texels.begin() + static_cast<std::ptrdiff_t>(t) * font.textureWidth * 2;
        bytes.insert(bytes.end(), row, row + width * 2);
    }
    return bytes;
}

bool writeFontSeeds(const fs::path& directory, const fs::path& runDirectory) {
    std::vector<std::uint8_t> bytes;
    Font font;
    std::vector<std::uint8_t> texels;
    std::string problem;
    if (!readBytes(runDirectory / "roman.glf", bytes) ||
        !readFont(bytes.data(), bytes.size(), font, texels, problem) || font.firstChar > 'A' ||
        font.lastChar < 'A' || font.textureWidth < 16 || font.textureHeight < 8) {
        std::fprintf(stderr, "makefuzzseeds: roman.glf is not the font makeassets writes\n");
        return false;
    }
    return writeBytes(directory / "roman-cut.glf",
                      cutFont(font, texels, font.firstChar, font.lastChar, 16, 8)) &&
           writeBytes(directory / "roman-letter-a.glf", cutFont(font, texels, 'A', 'A', 4, 4));
}

bool writeSplineSeeds(const fs::path& directory, const fs::path& runDirectory) {
    std::vector<std::uint8_t> bytes;
    return readBytes(runDirectory / "default.spn", bytes) && !bytes.empty() &&
           writeBytes(directory / "default.spn", bytes);
}

// The attack of the gunshot, at the rates of the normal and the low-quality output.
bool writeWavSeeds(const fs::path& directory, const fs::path&) {
    std::vector<std::int16_t> samples = synthesizeGunshot();
    samples.resize(std::min<std::size_t>(samples.size(), 96));
    const std::vector<unsigned char> normal = encodeWav(samples, GUNSHOT_FREQUENCY);
    const std::vector<unsigned char> low = encodeWav(samples, 22050);
    return writeBytes(directory / "gunshot-attack.wav", {normal.begin(), normal.end()}) &&
           writeBytes(directory / "gunshot-attack-22050.wav", {low.begin(), low.end()});
}

bool writeText(const fs::path& path, const std::string& text) {
    return writeBytes(path, {text.begin(), text.end()});
}

MapEntity entity(std::vector<std::pair<std::string, std::string>> keys) {
    MapEntity made;
    made.keys = std::move(keys);
    return made;
}

// A room 64 units high and wide inside 8-unit slabs, with a light and a player start.
MapFile room(bool valve) {
    MapFile map;
    MapEntity& world = map.entities.emplace_back(entity({{"classname", "worldspawn"}}));
    if (valve) {
        world.keys.emplace_back("mapversion", "220");
    }
    const struct {
        Vector3d mins;
        Vector3d maxs;
        const char* texture;
    } slabs[] = {
        {{-40, -40, -8}, {40, 40, 0}, "floor"},  {{-40, -40, 64}, {40, 40, 72}, "sky1"},
        {{-40, -40, 0}, {-32, 40, 64}, "wall"},  {{32, -40, 0}, {40, 40, 64}, "wall"},
        {{-32, -40, 0}, {32, -32, 64}, "+0btn"}, {{-32, 32, 0}, {32, 40, 64}, "{fence"},
    };
    for (const auto& slab : slabs) {
        world.brushes.push_back(boxBrush(slab.mins, slab.maxs, slab.texture, valve));
    }
    map.entities.push_back(
        entity({{"classname", "light"}, {"origin", "0 0 48"}, {"light", "200"}}));
    map.entities.push_back(entity({{"classname", "info_player_start"}, {"origin", "0 0 24"}}));
    return map;
}

// Every occurrence of from in text replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// What editors and old files bring: comments, CR LF, tabs, numbers in every form, Quake 2
// surface flags, liquids, empty and spaced values, brushes and a face the reader drops, no final
// newline.
std::string editorQuirks() {
    MapFile map;
    MapEntity& world = map.entities.emplace_back(
        entity({{"classname", "worldspawn"}, {"wad", ""}, {"message", "The  Quirks"}}));
    world.brushes.push_back(boxBrush({-16, -16, 0}, {16, 16, 32}, "*water1", false));
    // A face twice over, and a face whose points lie on one line.
    MapBrush& twin = world.brushes.emplace_back(boxBrush({16, 0, 0}, {32, 8, 8}, "twin", false));
    twin.faces.push_back(twin.faces[2]);
    MapBrush& flat = world.brushes.emplace_back(boxBrush({-32, 0, 0}, {-16, 8, 8}, "line", false));
    flat.faces[4].points[2] = flat.faces[4].points[0] * 2.0 - flat.faces[4].points[1];
    MapEntity& door = map.entities.emplace_back(entity({{"classname", "func_door"}}));
    door.brushes.push_back(boxBrush({0, 0, 0}, {8, 8, 8}, "+0button", true));
    door.brushes.push_back(boxBrush({0, 0, 0}, {8, 8, 8}, "clip", false));
    door.brushes.back().faces.resize(3);
    std::string text = "// Game: Quake\n// Format: Standard\n" + writeMap(map);
    text = replaced(text, "*water1 0 0 0 1 1", "*water1 0 0 0 1 1 0 0 0");
    text = replaced(text, "( -16 -16 0 )", "( -16 -16 .0e1 )");
    text = replaced(text, "( 16 16 32 )", "(16 16 3.2e1)");
    text = replaced(text, "( 0 0 0 )", "(\t+0 -0 0. )");
    text = replaced(text, "] 0 1 1", "] 15 0.5 -2.22045e-16 // scaled");
    text = replaced(text, "\n", "\r\n");
    text.resize(text.size() - 2);
    return text;
}

// What other editors and old Macs bring: a byte order mark, lone CR line ends that also end a
// comment, quoted texture names with spaces, a number below the smallest double, Quake 2 flags
// with high bits, and entity numbers beyond reason.
std::string macQuirks() {
    MapFile map = room(true);
    map.entities[0].brushes[0].faces[0].texture = "my floor";
    map.entities[0].brushes[1].faces[3].texture = "(sky) [1]";
    map.entities[1].keys.emplace_back("_color", "nan 1 1");
    map.entities[2].keys.emplace_back("angle", "1e39");
    map.entities.push_back(entity({{"classname", "light"}, {"origin", "1e300 0 0.5"}}));
    std::string text = "\xEF\xBB\xBF// Game: Quake 2\n" + writeMap(map);
    text = replaced(text, "] 0 1 1\n", "] 1e-400 1 1 134217728 0 0 // detail\n");
    return replaced(text, "\n", "\r");
}

bool writeMapSeeds(const fs::path& directory, const fs::path&) {
    return writeText(directory / "room.map", writeMap(room(false))) &&
           writeText(directory / "room-valve.map", writeMap(room(true))) &&
           writeText(directory / "editor-quirks.map", editorQuirks()) &&
           writeText(directory / "mac-quirks.map", macQuirks());
}

struct SeedSet {
    const char* target;
    bool (*write)(const fs::path& directory, const fs::path& runDirectory);
};

// A Quake archive of a square, an odd-sided and a fence texture beside a picture lump, and a
// Half-Life archive of two textures with their palettes.
bool writeWadSeeds(const fs::path& directory, const fs::path&) {
    WadTexture picture = patternTexture("conchars", 8, 8);
    picture.type = 0x42;
    const WadFile quake = makeWad(
        WadFormat::Quake, {patternTexture("brick", 16, 16), patternTexture("+0odd", 24, 8, 220, 36),
                           patternTexture("{fence", 8, 8, 250, 6), picture});
    const WadFile halfLife =
        makeWad(WadFormat::HalfLife, {patternTexture("wall", 8, 8), patternTexture("sky", 16, 8)});
    return writeWad(directory / "quake.wad", quake) &&
           writeWad(directory / "half-life.wad", halfLife);
}

const SeedSet SEED_SETS[] = {
    {"tga", writeTgaSeeds}, {"font", writeFontSeeds}, {"spline", writeSplineSeeds},
    {"wav", writeWavSeeds}, {"map", writeMapSeeds},   {"wad", writeWadSeeds},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: makefuzzseeds <corpus directory> <run directory>\n");
        return 2;
    }
    const fs::path corpus = argv[1];
    const fs::path runDirectory = argv[2];
    for (const SeedSet& set : SEED_SETS) {
        const fs::path directory = corpus / set.target;
        std::error_code failure;
        fs::create_directories(directory, failure);
        if (failure || !set.write(directory, runDirectory)) {
            std::fprintf(stderr, "makefuzzseeds: cannot write the %s seeds into %s\n", set.target,
                         directory.c_str());
            return 1;
        }
    }
    return 0;
}
