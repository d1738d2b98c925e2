// A level file loaded by the Windows build: the test room (support/TestRoom.h) written in a
// temporary folder with Windows paths, its textures in a WAD2 archive the worldspawn's "wad" key
// names with backslashes, a palette of its own beside it and a loose PNG that overrides one
// texture. The level is built as the program builds it, without a GL context, then uploaded into
// a WGL context on a window of wine's.
#include "Mkdtemp.h"

#include "level/LevelFile.h"
#include "lighting/TempDirectory.h"
#include "render/LevelFileGl.h"
#include "support/PngWriter.h"
#include "support/TestRoom.h"
#include "support/WadWriter.h"

// After the level's headers: windows.h declares a function Polygon that hides their type.
#include "platform/win32/Win32Window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int TEXTURE_SIZE = 16;

// Every index a colour of its own, so that a decoded texel tells which index it came from.
Palette levelPalette() {
    Palette palette;
    for (int index = 0; index < 256; ++index) {
        palette.rgb[static_cast<size_t>(3 * index)] = static_cast<std::uint8_t>(index);
        palette.rgb[static_cast<size_t>(3 * index + 1)] = static_cast<std::uint8_t>(255 - index);
        palette.rgb[static_cast<size_t>(3 * index + 2)] = static_cast<std::uint8_t>(index * 37);
    }
    return palette;
}

// The texel's colour through the palette, opaque.
std::vector<std::uint8_t> decoded(const WadTexture& texture, const Palette& palette) {
    std::vector<std::uint8_t> rgba;
    for (const std::uint8_t index : texture.pixels) {
        const std::uint8_t* colour = &palette.rgb[static_cast<size_t>(3 * index)];
        rgba.insert(rgba.end(), {colour[0], colour[1], colour[2], 255});
    }
    return rgba;
}

// A blue 2 x 2 RGB picture.
PngPicture bluePicture() {
    PngPicture picture{2, 2, PNG_RGB, 8, {}, {}, {}};
    for (int i = 0; i < 4; ++i) {
        picture.rows.insert(picture.rows.end(), {0, 0, 255});
    }
    return picture;
}

// Where the level's archive lies and how the "wad" key reaches it. Folders are relative to the
// temporary folder; the level is levels\room.map.
struct ArchivePlace {
    const char* name;
    const char* archiveFolder;
    // The key's first path: the archive; its second names an archive that is nowhere.
    const char* wadKey;
    // The --textures folder given, if any, and the folder of the loose PNG.
    const char* textureFolder;
    const char* imageFolder;
};

std::ostream& operator<<(std::ostream& out, const ArchivePlace& place) {
    return out << place.name;
}

class WindowsLevelFile : public testing::Test {
protected:
    void SetUp() override {
        room.floor = "floor_pattern";
        room.ceiling = "ceiling_image";
        room.west = room.south = room.north = "wall_white";
        room.east = "wall_red";
        textures = {patternTexture("floor_pattern", TEXTURE_SIZE, TEXTURE_SIZE, 1, 200),
                    solidTexture("ceiling_image", 7), solidTexture("wall_white", 4),
                    solidTexture("wall_red", 1)};
    }

    static WadTexture solidTexture(const std::string& name, int index) {
        return patternTexture(name, TEXTURE_SIZE, TEXTURE_SIZE, index, 1);
    }

    const WadTexture& texture(const std::string& name) const {
        return *std::find_if(textures.begin(), textures.end(),
                             [&](const WadTexture& t) { return t.name == name; });
    }

    // Writes the level, its archive, palette and override as the place says and builds it.
    bool build(const ArchivePlace& place) {
        const fs::path root = directory.path();
        for (const char* folder : {"levels", place.archiveFolder, place.imageFolder}) {
            fs::create_directories(root / folder);
        }
        room.worldKeys = {{"wad", place.wadKey}};
        const fs::path level = root / "levels" / "room.map";
        std::ofstream(level) << room.text();
        EXPECT_TRUE(
            writeWad(root / place.archiveFolder / "room.wad", makeWad(WadFormat::Quake, textures)));
        const Palette palette = levelPalette();
        EXPECT_TRUE(
            writeBytesFile(root / "levels" / "palette.lmp",
                           std::vector<std::uint8_t>(palette.rgb.begin(), palette.rgb.end())));
        EXPECT_TRUE(writePng(root / place.imageFolder / "ceiling_image.png", bluePicture()));
        LevelFileSource source{level.string(), {}};
        if (*place.textureFolder != '\0') {
            source.textureFolders.push_back((root / place.textureFolder).string());
        }
        return buildLevelFile(source, world, file);
    }

    const LevelSurface& surface(const std::string& name) const {
        const auto it = std::find_if(file.surfaces.begin(), file.surfaces.end(),
                                     [&](const LevelSurface& s) { return s.name == name; });
        EXPECT_NE(it, file.surfaces.end()) << name;
        return *it;
    }

    TempDirectory directory;
    TestRoom room;
    std::vector<WadTexture> textures;
    World world;
    LevelFile file;
};

class WindowsLevelArchive : public WindowsLevelFile,
                            public testing::WithParamInterface<ArchivePlace> {};

TEST_P(WindowsLevelArchive, TakesItsTexturesFromTheArchiveThroughItsPalette) {
    const ArchivePlace& place = GetParam();
    ASSERT_TRUE(build(place)) << (file.messages.empty() ? "" : file.messages[0].text);
    EXPECT_FALSE(file.mesh.vertices.empty());
    EXPECT_FALSE(file.mesh.indices.empty());
    EXPECT_FALSE(file.mesh.batches.empty());

    const std::map<std::string, std::string> sources = {
        {"floor_pattern", "wad:room.wad"},
        {"ceiling_image", "image:ceiling_image.png"},
        {"wall_white", "wad:room.wad"},
        {"wall_red", "wad:room.wad"},
    };
    ASSERT_EQ(file.map.textures.size(), sources.size());
    for (const std::string& name : file.map.textures) {
        ASSERT_EQ(sources.count(name), 1u) << name;
        EXPECT_EQ(surface(name).source, sources.at(name)) << name;
        ASSERT_EQ(surface(name).frames.size(), 1u) << name;
    }

    const Palette palette = levelPalette();
    for (const char* name : {"floor_pattern", "wall_red", "wall_white"}) {
        const RgbaImage& frame = surface(name).frames[0];
        EXPECT_EQ(frame.width, TEXTURE_SIZE) << name;
        EXPECT_EQ(frame.height, TEXTURE_SIZE) << name;
        EXPECT_EQ(frame.rgba, decoded(texture(name), palette)) << name;
    }
    const RgbaImage& override = surface("ceiling_image").frames[0];
    EXPECT_EQ(override.width, 2);
    EXPECT_EQ(override.height, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(override.rgba.begin(), override.rgba.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));

    // The missing archive is the one warning; the texture found in the named one needs none.
    std::vector<std::string> warnings;
    for (const MapMessage& message : file.messages) {
        EXPECT_FALSE(message.isError()) << message.text;
        warnings.push_back(formatMessage(message));
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("missing.wad: the level names this texture archive"),
              std::string::npos)
        << warnings[0];
}

const ArchivePlace SIBLING_FOLDER{"BesideInASiblingFolder", "wads",
                                  "..\\wads\\room.wad;..\\wads\\missing.wad", "",
                                  "levels\\textures"};

INSTANTIATE_TEST_SUITE_P(
    Places, WindowsLevelArchive,
    testing::Values(SIBLING_FOLDER,
                    ArchivePlace{"ByFileNameInATextureFolder", "quake\\id1",
                                 "C:\\Quake\\id1\\gone\\ROOM.WAD;D:\\maps\\missing.wad",
                                 "quake\\id1", "quake\\id1"}),
    [](const testing::TestParamInfo<ArchivePlace>& info) { return info.param.name; });

// Leaves every message to the system.
class PlainProcedure : public WindowProcedure {
public:
    explicit PlainProcedure(Window& window) : window(window) {}
    LResult handleMessage(unsigned message, WParam wParam, LParam lParam) override {
        return window.defaultProcedure(message, wParam, lParam);
    }

private:
    Window& window;
};

// Level 0 of the texture, as RGBA.
std::vector<std::uint8_t> textureLevel(const GlImage& image) {
    glBindTexture(GL_TEXTURE_2D, image.glName);
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

// The surfaces' images, every one a power of two, reach OpenGL texel for texel, and go again.
// It needs the display scripts/test-windows gives the wine session.
TEST_F(WindowsLevelFile, UploadsItsImagesIntoAWglContext) {
    ASSERT_TRUE(build(SIBLING_FOLDER));
    Win32Window window(GetModuleHandleA(nullptr));
    PlainProcedure procedure(window);
    ASSERT_TRUE(window.registerClass({"SandrelTest.LevelFile", &procedure, nullptr}));
    ASSERT_TRUE(window.create("sandrel level file test", 0, 0, 64, 64))
        << "no window: is there a display?";
    const int format = window.choosePixelFormat(PixelFormat{true, 16, 16});
    ASSERT_GT(format, 0);
    ASSERT_TRUE(window.setPixelFormat(format));
    ASSERT_TRUE(window.createContext());
    ASSERT_TRUE(window.makeCurrent());

    LevelFileGl gl;
    std::vector<std::string> problems;
    uploadLevelFile(file, queryGlCapabilities(window.glFunctionLookup()), BuiltInImages{}, gl,
                    problems);
    EXPECT_TRUE(problems.empty()) << problems[0];
    std::vector<std::vector<std::uint8_t>> uploaded;
    for (const GlImage& image : gl.uploaded) {
        ASSERT_TRUE(glIsTexture(image.glName));
        uploaded.push_back(textureLevel(image));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const std::string& name : file.map.textures) {
        const std::vector<std::uint8_t>& rgba = surface(name).frames.at(0).rgba;
        EXPECT_EQ(std::count(uploaded.begin(), uploaded.end(), rgba), 1) << name;
    }
    EXPECT_EQ(gl.uploaded.size(), file.map.textures.size() + file.lightmaps.pages.size());

    const std::vector<GlImage> names = gl.uploaded;
    releaseLevelFile(gl);
    EXPECT_TRUE(gl.uploaded.empty());
    for (const GlImage& image : names) {
        EXPECT_FALSE(glIsTexture(image.glName));
    }
    window.deleteContext();
}

} // namespace
