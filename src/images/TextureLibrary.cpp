/*
 * Gathers the places a level's textures can come from, then serves textures by name. open must run
 * first: it lists the folders, keeps one image path per key, opens the archives the key names and
 * settles the palette, while find later decodes a texture on request. Both share one cache of
 * opened archives, so the pointers in named and others refer to objects that opened owns. A
 * problem with a file or folder becomes a warning and the search moves on to the next source.
 */
#include "images/TextureLibrary.h"

#include "images/Png.h"
#include "images/Tga.h"

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* PALETTE_FILE = "palette.lmp";
constexpr const char* GAME_PALETTE_FILE = "gfx/palette.lmp";
// A level in a folder of this name lies in a game folder, the one above it.
constexpr const char* MAPS_FOLDER = "maps";

std::string fileName(const fs::path& path) {
    return path.filename().string();
}

bool isFile(const fs::path& path) {
    // With an error code the test gives false instead of throwing, so a path that is missing or
    // cannot be examined simply counts as no file.
    std::error_code unchecked;
    return fs::is_regular_file(path, unchecked);
}

// The path a file is known by, so that one file reached two ways is opened once.
std::string identity(const fs::path& path) {
    // Links and ".." parts are resolved as far as the path exists. If that fails, the path as
    // given is only tidied textually, so "a/../b.wad" still becomes "b.wad".
    std::error_code failure;
    const fs::path canonical = fs::weakly_canonical(path, failure);
    return (failure ? path : canonical).lexically_normal().string();
}

// Splits the key at each ';' and drops blank parts: "a.wad; ;gfx\b.wad" gives "a.wad" and
// "gfx/b.wad". An empty key gives an empty list.
std::vector<std::string> keyPaths(std::string_view key) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start <= key.size()) {
        // Without a further ';' find returns npos, which min cuts to the key's length. The last
        // part then ends there, and start = end + 1 passes the length and stops the loop.
        const std::size_t end = std::min(key.find(';', start), key.size());
        std::string path(key.substr(start, end - start));
        std::replace(path.begin(), path.end(), '\\', '/');
        // For a part of blanks only, find_first_not_of returns npos and everything is erased. The
        // next line then gets npos + 1, which is 0, and erases nothing more.
        path.erase(0, path.find_first_not_of(" \t"));
        path.erase(path.find_last_not_of(" \t") + 1);
        if (!path.empty()) {
            paths.push_back(std::move(path));
        }
        start = end + 1;
    }
    return paths;
}

} // namespace

std::string textureKey(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    std::string key =
        lowerCaseName(slash == std::string_view::npos ? name : name.substr(slash + 1));
    std::replace(key.begin(), key.end(), '*', '#');
    return key;
}

std::string FoundTexture::source() const {
    switch (kind) {
    case TextureSourceKind::Wad:
        return "wad:" + fileName(file);
    case TextureSourceKind::Image:
        return "image:" + fileName(file);
    case TextureSourceKind::None:
        break;
    }
    return "built-in";
}

void TextureLibrary::warn(const std::string& text) {
    // The set decides whether a text is new, the vector keeps the order. Asking for the same
    // damaged texture again therefore adds no second warning.
    if (warned.insert(text).second) {
        warningTexts.push_back(text);
    }
}

void TextureLibrary::noteRead(const fs::path& file) {
    if (std::find(readFiles.begin(), readFiles.end(), file) == readFiles.end()) {
        readFiles.push_back(file);
    }
}

// The folder's .wad files, and its .tga then its .png files, each sorted: listing order is the
// file system's, sorted the outcome is the same everywhere.
TextureLibrary::FolderFiles TextureLibrary::listFolder(const fs::path& folder, bool mustExist) {
    FolderFiles files;
    std::error_code failure;
    // The error code keeps a missing folder from throwing. Only folders the user named are listed
    // with mustExist; the level's own textures folder may be absent without a word.
    fs::directory_iterator entries(folder, failure);
    if (failure) {
        if (mustExist) {
            warn(folder.string() + ": the texture folder cannot be read (" + failure.message() +
                 ")");
        }
        return files;
    }
    std::vector<fs::path> pngs;
    // A failed increment ends the listing, and the files found up to then are kept.
    for (; entries != fs::directory_iterator(); entries.increment(failure)) {
        if (failure) {
            break;
        }
        const fs::path& path = entries->path();
        const std::string extension = lowerCaseName(path.extension().string());
        if (extension == ".wad") {
            files.wads.push_back(path);
        } else if (extension == ".tga") {
            files.images.push_back(path);
        } else if (extension == ".png") {
            pngs.push_back(path);
        }
    }
    std::sort(files.wads.begin(), files.wads.end());
    std::sort(files.images.begin(), files.images.end());
    std::sort(pngs.begin(), pngs.end());
    // The order matters to takeImages, which keeps the first file of a key: with wall.tga and
    // wall.png in one folder, the .tga stays.
    files.images.insert(files.images.end(), pngs.begin(), pngs.end());
    return files;
}

void TextureLibrary::takeImages(const FolderFiles& files) {
    for (const fs::path& path : files.images) {
        // try_emplace leaves an existing entry alone, so the folder passed in first wins. Callers
        // set the precedence by the order of their calls.
        images.try_emplace(textureKey(path.stem().string()), path);
    }
}

// Opens an archive at most once per file and remembers failures too, as a null pointer, so a
// damaged one is neither read nor warned about again. The pointers stay valid while opened grows,
// because the vector moves the unique_ptrs and not the archives.
const WadArchive* TextureLibrary::openArchive(const fs::path& file) {
    const std::string id = identity(file);
    if (const auto it = openedByPath.find(id); it != openedByPath.end()) {
        return it->second;
    }
    // Noted before the attempt, so that filesRead also lists archives that turn out to be damaged.
    noteRead(file);
    auto archive = std::make_unique<WadArchive>();
    std::string reason;
    const WadArchive* kept = nullptr;
    if (archive->open(file, reason)) {
        kept = archive.get();
        opened.push_back(std::move(archive));
    } else {
        warn(reason + "; its textures are skipped");
    }
    openedByPath.emplace(id, kept);
    return kept;
}

void TextureLibrary::openNamedArchives(std::string_view wadKey, const fs::path& levelFolder) {
    for (const std::string& written : keyPaths(wadKey)) {
        const fs::path path(written);
        // A relative path is taken from the level's folder, not from the working directory.
        fs::path file = path.is_absolute() ? path : levelFolder / path;
        if (!isFile(file)) {
            // By its file name, in any case, among the archives of the level's folders.
            const std::string wanted = lowerCaseName(fileName(path));
            const auto match =
                std::find_if(folderArchives.begin(), folderArchives.end(), [&](const fs::path& p) {
                    return lowerCaseName(fileName(p)) == wanted;
                });
            if (match == folderArchives.end()) {
                warn(fileName(path) +
                     ": the level names this texture archive, but it is neither where the "
                     "level says nor beside the level, in its textures folder or in a texture "
                     "folder");
                continue;
            }
            // The first match in folderArchives wins, so an archive beside the level goes before
            // one of the same name in a texture folder.
            file = *match;
        }
        const WadArchive* archive = openArchive(file);
        // Skips an archive that could not be opened, and one the key names twice, which keeps the
        // place of its first mention.
        if (archive != nullptr && std::find(named.begin(), named.end(), archive) == named.end()) {
            named.push_back(archive);
        }
    }
}

// Tries the candidates in order and stops at the first that can be read. When none can,
// levelPaletteSource keeps its "built-in".
void TextureLibrary::takePalette(const fs::path& levelFolder,
                                 const std::vector<fs::path>& textureFolders) {
    std::vector<fs::path> candidates;
    if (lowerCaseName(fileName(levelFolder.lexically_normal())) == MAPS_FOLDER) {
        // For id1/maps/start.bsp the level folder is id1/maps, and this gives id1/gfx/palette.lmp.
        candidates.push_back(levelFolder.parent_path() / GAME_PALETTE_FILE);
    }
    candidates.push_back(levelFolder / PALETTE_FILE);
    for (const fs::path& folder : textureFolders) {
        candidates.push_back(folder / PALETTE_FILE);
    }
    for (const fs::path& candidate : candidates) {
        if (!isFile(candidate)) {
            continue;
        }
        noteRead(candidate);
        std::string reason;
        if (readPalette(candidate, levelPalette, reason)) {
            levelPaletteSource = candidate.string();
            return;
        }
        warn(reason + "; another palette is taken");
    }
}

void TextureLibrary::open(const fs::path& levelFile, std::string_view wadKey,
                          const std::vector<fs::path>& textureFolders) {
    *this = TextureLibrary{};
    // A bare file name has no parent path, so the current folder is listed.
    const fs::path levelFolder =
        levelFile.has_parent_path() ? levelFile.parent_path() : fs::path(".");
    const FolderFiles level = listFolder(levelFolder, false);
    const FolderFiles levelTextures = listFolder(levelFolder / LEVEL_TEXTURES_FOLDER, false);
    std::vector<FolderFiles> userFolders;
    for (const fs::path& folder : textureFolders) {
        userFolders.push_back(listFolder(folder, true));
    }
    const auto takeArchives = [&](const FolderFiles& files) {
        folderArchives.insert(folderArchives.end(), files.wads.begin(), files.wads.end());
    };
    // These calls fix the order of folderArchives, and they must come before openNamedArchives,
    // which falls back on that list.
    takeArchives(level);
    takeArchives(levelTextures);
    for (const FolderFiles& files : userFolders) {
        takeArchives(files);
    }
    // The images of the folders the user names stand in for those of the level's own textures
    // folder; the level's folder itself holds none.
    for (const FolderFiles& files : userFolders) {
        takeImages(files);
    }
    takeImages(levelTextures);
    openNamedArchives(wadKey, levelFolder);
    takePalette(levelFolder, textureFolders);
}

std::vector<fs::path> TextureLibrary::archives() const {
    std::vector<fs::path> files;
    for (const WadArchive* archive : named) {
        files.push_back(archive->file());
    }
    return files;
}

bool TextureLibrary::findImage(const std::string& key, FoundTexture& found) {
    const auto it = images.find(key);
    if (it == images.end()) {
        return false;
    }
    const fs::path& file = it->second;
    noteRead(file);
    std::string reason;
    // listFolder lets only .tga and .png files into images, so whatever is not a .png is a .tga.
    const bool png = lowerCaseName(file.extension().string()) == ".png";
    if (!(png ? readPng(file, found.image, reason) : readTgaImage(file, found.image, reason))) {
        // Only one file is kept per key, so after a failed read find goes on to the archives, not
        // to another image.
        warn(reason + "; the texture is taken from elsewhere");
        return false;
    }
    found.kind = TextureSourceKind::Image;
    found.file = file;
    return true;
}

bool TextureLibrary::findInArchives(const std::vector<const WadArchive*>& archives,
                                    std::string_view name, FoundTexture& found) {
    for (const WadArchive* archive : archives) {
        // Asking first keeps an archive that merely lacks the name from causing a warning; only a
        // texture that is there but damaged gives one, and the next archive is tried.
        if (!archive->has(name)) {
            continue;
        }
        std::string reason;
        if (!archive->read(name, found.miptex, reason)) {
            warn(reason);
            continue;
        }
        found.kind = TextureSourceKind::Wad;
        found.file = archive->file();
        return true;
    }
    return false;
}

FoundTexture TextureLibrary::find(std::string_view name) {
    FoundTexture found;
    found.name = std::string(name);
    // Images are matched by key, archives by the name as given: "*Lava1" is sought as "#lava1"
    // among images but as "*lava1" in archives. A hit ends the search, so an image hides an
    // archive's texture.
    if (findImage(textureKey(name), found) || findInArchives(named, name, found)) {
        return found;
    }
    // The other archives are opened on the first texture the named ones lack, and only then.
    if (!othersOpened) {
        othersOpened = true;
        for (const fs::path& file : folderArchives) {
            // folderArchives can include files the key named as well. openArchive returns the same
            // pointer for those, and the test below keeps them out of others.
            const WadArchive* archive = openArchive(file);
            if (archive != nullptr &&
                std::find(named.begin(), named.end(), archive) == named.end() &&
                std::find(others.begin(), others.end(), archive) == others.end()) {
                others.push_back(archive);
            }
        }
    }
    if (findInArchives(others, name, found)) {
        warn(found.name + ": in none of the archives the level names; taken from " +
             fileName(found.file));
    }
    return found;
}
