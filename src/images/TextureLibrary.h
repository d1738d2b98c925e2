// Where a level file's textures come from. The archives its worldspawn "wad" key names come
// first, in the key's order; a texture none of them holds is looked for in every other archive
// of the level's folders, with a warning; a loose <name>.tga or <name>.png in a texture folder
// (first) or the level's textures folder overrides them all. Folders are listed, never probed with
// a texture name, so no name a level holds reaches the file system as a path.
#pragma once

#include "images/Image.h"
#include "images/Palette.h"
#include "images/Wad.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The folder beside a level file that holds its loose images (and may hold archives).
inline constexpr const char* LEVEL_TEXTURES_FOLDER = "textures";

// What texture names and image files are matched by: the name after its last '/' or '\', in
// ASCII lower case, with '*' read as '#' (Windows file names cannot hold a '*').
std::string textureKey(std::string_view name);

enum class TextureSourceKind { None, Wad, Image };

struct FoundTexture {
    std::string name;
    TextureSourceKind kind = TextureSourceKind::None;
    // The archive or the image file it came from; empty for None.
    std::filesystem::path file;
    // Kind Wad: the texture's indices (and a WAD3 texture's own palette).
    Miptex miptex;
    // Kind Image: the loose image's pixels.
    RgbaImage image;

    // "wad:<file name>", "image:<file name>" or "built-in".
    std::string source() const;
};

class TextureLibrary {
public:
    // Finds and reads the archives the "wad" key names (';'-separated paths, '/' or '\', absolute
    // or relative), lists the loose images and takes the palette. A named archive found nowhere,
    // a damaged archive, image or palette, a texture folder that cannot be listed: warnings, and
    // the search goes on without it.
    void open(const std::filesystem::path& levelFile, std::string_view wadKey,
              const std::vector<std::filesystem::path>& textureFolders);

    // The texture of that name, decoded; kind None when nothing holds it.
    FoundTexture find(std::string_view name);

    // The level's palette: its game folder's gfx/palette.lmp, else palette.lmp beside the level,
    // else in a texture folder, else the built-in one.
    const Palette& palette() const { return levelPalette; }
    // The palette file, or "built-in".
    const std::string& paletteSource() const { return levelPaletteSource; }
    // The archives the key named that were found and read, in the key's order.
    std::vector<std::filesystem::path> archives() const;
    // In the order they arose, each once.
    const std::vector<std::string>& warnings() const { return warningTexts; }
    // Every file the library has read or tried to read so far (archives, loose images, the
    // palette), each once, in the order they were first read: a change to any of them changes
    // the level's textures.
    const std::vector<std::filesystem::path>& filesRead() const { return readFiles; }

private:
    void warn(const std::string& text);
    void noteRead(const std::filesystem::path& file);
    struct FolderFiles {
        std::vector<std::filesystem::path> wads;
        // The .tga files, then the .png ones: in one folder a .tga comes first.
        std::vector<std::filesystem::path> images;
    };
    FolderFiles listFolder(const std::filesystem::path& folder, bool mustExist);
    void takeImages(const FolderFiles& files);
    const WadArchive* openArchive(const std::filesystem::path& file);
    void openNamedArchives(std::string_view wadKey, const std::filesystem::path& levelFolder);
    void takePalette(const std::filesystem::path& levelFolder,
                     const std::vector<std::filesystem::path>& textureFolders);
    bool findImage(const std::string& key, FoundTexture& found);
    bool findInArchives(const std::vector<const WadArchive*>& archives, std::string_view name,
                        FoundTexture& found);

    // Every archive opened, each file once (by its canonical path).
    std::vector<std::unique_ptr<WadArchive>> opened;
    std::unordered_map<std::string, const WadArchive*> openedByPath;
    std::vector<const WadArchive*> named;
    // The .wad files of the level folder, its textures folder and the texture folders, in order.
    std::vector<std::filesystem::path> folderArchives;
    std::vector<const WadArchive*> others;
    bool othersOpened = false;
    // The loose image of each key: the first folder's, a .tga before a .png.
    std::unordered_map<std::string, std::filesystem::path> images;
    Palette levelPalette = builtInPalette();
    std::string levelPaletteSource = "built-in";
    std::vector<std::string> warningTexts;
    std::unordered_set<std::string> warned;
    std::vector<std::filesystem::path> readFiles;
};
