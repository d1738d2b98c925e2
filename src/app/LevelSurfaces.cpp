/*
 * Gives each polygon of a level file's world its texture and the scales that map it.
 * TextureFolders::add lists image files under normalised names, and LevelSurfaces::apply looks
 * each texture name up once. chooseImage then tries the name's own file, the built-in image for
 * its surface kind and last an image by the face's direction. Images are loaded on first need and
 * kept by path, so the folders must be filled before apply runs.
 */
#include "app/LevelSurfaces.h"

#include "level/MapWorld.h"
#include "level/SurfaceKind.h"
#include "platform/MessageBox.h"
#include "render/Tga.h"
#include "world/World.h"

#include <cmath>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view IMAGE_EXTENSION = ".tga";

// The reader's and the uploader's reasons, kept to be shown in one box that names the file.
class CollectedMessages final : public MessageBoxes {
public:
    void show(const std::string& text, const std::string&, MessageIcon) override {
        texts.push_back(text);
    }

    std::vector<std::string> texts;
};

// Reads and uploads the image; on failure one "Error" box naming the file with the reasons.
bool loadImage(const fs::path& path, Texture& texture, MessageBoxes& messages) {
    CollectedMessages reasons;
    TgaImage image;
    const std::string name = path.string();
    // The upload is tried only when the read succeeded; both put their reasons in the same list.
    if (readTgaFile(name.c_str(), image, reasons) &&
        uploadTexture(texture, image, LEVEL_TEXTURE_PARAMETERS, reasons)) {
        return true;
    }
    std::string text = name + ": ";
    if (reasons.texts.empty()) {
        text += "not an uncompressed 24- or 32-bit TGA image";
    }
    for (size_t i = 0; i < reasons.texts.size(); ++i) {
        text += (i == 0 ? "" : "\n") + reasons.texts[i];
    }
    text += "\nIts faces get a built-in image.";
    messages.show(text, "Error", MessageIcon::Error);
    return false;
}

// Only A to Z change, whatever the locale; other bytes stay, so two names that differ in the case
// of an accented letter remain different.
std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

constexpr BuiltInImage WATER{WATER_IMAGE_FILE, BUILT_IN_REPEAT};
constexpr BuiltInImage SLIME{SLIME_IMAGE_FILE, BUILT_IN_REPEAT};
constexpr BuiltInImage LAVA{LAVA_IMAGE_FILE, BUILT_IN_REPEAT};
constexpr BuiltInImage TELEPORT{TELEPORT_IMAGE_FILE, BUILT_IN_REPEAT};
constexpr BuiltInImage SKY{SKY_IMAGE_FILE, SKY_REPEAT};

// One image covers repeat world units: 64 would give 0.015625 and -0.015625. The minus on V
// matches image(), so built-in and own images run the same way.
SurfaceImage repeating(unsigned int glName, float repeat) {
    return {glName, 1.0f / repeat, -1.0f / repeat};
}

} // namespace

std::string imageKey(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    std::string key = lowerCase(slash == std::string_view::npos ? name : name.substr(slash + 1));
    for (char& c : key) {
        c = c == '*' ? '#' : c;
    }
    return key;
}

const BuiltInImage* builtInImage(std::string_view textureName) {
    switch (classifySurface(textureName).kind) {
    case SurfaceKind::Lava:
        return &LAVA;
    case SurfaceKind::Slime:
        return &SLIME;
    case SurfaceKind::Teleport:
        return &TELEPORT;
    case SurfaceKind::Water:
        return &WATER;
    case SurfaceKind::Sky:
        return &SKY;
    default:
        return nullptr;
    }
}

// A tie counts as floor or roof: a normal of (0.8, 0.6, 0) is a wall, while a slope of exactly 45
// degrees facing up is a floor.
int imageFacing(const Vector& normal) {
    const float up = std::fabs(normal.y);
    if (up < std::fabs(normal.x) || up < std::fabs(normal.z)) {
        return WALL_IMAGE;
    }
    return normal.y > 0.0f ? FLOOR_IMAGE : ROOF_IMAGE;
}

bool TextureFolders::add(const fs::path& folder, std::string& problem) {
    std::error_code failure;
    fs::directory_iterator entry(folder, failure);
    // This folder's files first: of two whose names differ only in case the first in byte order
    // wins, whatever order the folder lists them in.
    std::map<std::string, fs::path> found;
    for (; !failure && entry != fs::directory_iterator(); entry.increment(failure)) {
        std::error_code notAFile;
        if (!entry->is_regular_file(notAFile)) {
            continue;
        }
        std::string name;
        try {
            name = entry->path().filename().string();
        } catch (const std::system_error&) {
            // A name Windows cannot give in the program's code page: no texture name is one.
            continue;
        }
        const std::string lower = lowerCase(name);
        if (lower.size() <= IMAGE_EXTENSION.size() || !lower.ends_with(IMAGE_EXTENSION)) {
            continue;
        }
        const auto [it, added] = found.try_emplace(
            imageKey(name.substr(0, name.size() - IMAGE_EXTENSION.size())), entry->path());
        if (!added && entry->path() < it->second) {
            it->second = entry->path();
        }
    }
    // The files were gathered in found, so a folder that fails part way adds nothing to files.
    if (failure) {
        problem = failure.message();
        return false;
    }
    // try_emplace keeps what an earlier folder gave.
    for (auto& [key, path] : found) {
        files.try_emplace(key, std::move(path));
    }
    return true;
}

const fs::path* TextureFolders::find(std::string_view textureName) const {
    const auto it = files.find(imageKey(textureName));
    return it == files.end() ? nullptr : &it->second;
}

LevelSurfaces::LevelSurfaces(const Texture* table, MessageBoxes& messages)
    : table(table), messages(messages) {}

void LevelSurfaces::apply(World& world, const MapWorld& map) {
    // What each texture name can have, looked up once per name; the images themselves are read
    // when a face first needs them.
    std::vector<Candidates> candidates;
    candidates.reserve(map.textures.size());
    // Kept in the order of map.textures, so a polygon's texture index finds its candidates
    // directly.
    for (const std::string& name : map.textures) {
        candidates.push_back({folders.find(name), builtInImage(name)});
    }
    world.tree.leafList.forEach([&](const NodeRef& ref) {
        // Leaf ids count from 1 and polygonTextures from 0; within a leaf the two lists run in
        // step, entry i for polygon i.
        const std::vector<int>& textures = map.polygonTextures[ref.node->id - 1];
        std::vector<Polygon>& polygons = ref.node->polygons;
        for (size_t i = 0; i < polygons.size(); ++i) {
            const SurfaceImage chosen =
                chooseImage(candidates[textures[i]], polygons[i].faceNormal());
            polygons[i].texture = chosen.glName;
            polygons[i].scaleU = chosen.scaleU;
            polygons[i].scaleV = chosen.scaleV;
        }
    });
}

SurfaceImage LevelSurfaces::chooseImage(const Candidates& candidates, const Vector& normal) {
    if (candidates.own != nullptr) {
        if (const SurfaceImage* found = image(*candidates.own)) {
            return *found;
        }
    }
    if (candidates.builtIn != nullptr) {
        if (const SurfaceImage* found = image(candidates.builtIn->file)) {
            return repeating(found->glName, candidates.builtIn->repeat);
        }
    }
    return repeating(table[imageFacing(normal)].glName, BUILT_IN_REPEAT);
}

const SurfaceImage* LevelSurfaces::image(const fs::path& path) {
    // The empty entry goes in before loading, so an image that fails is read and reported once,
    // however many faces ask for it.
    const auto [it, added] = images.try_emplace(path);
    if (added) {
        read.push_back(path);
        Texture texture{};
        if (loadImage(path, texture, messages)) {
            // One world unit is one texel: an image 128 wide gets scaleU 0.0078125 and repeats
            // every 128 units.
            it->second = SurfaceImage{texture.glName, 1.0f / static_cast<float>(texture.width),
                                      -1.0f / static_cast<float>(texture.height)};
        } else {
            failed.push_back(path);
        }
    }
    return it->second ? &*it->second : nullptr;
}

bool openTextureFolders(const std::string& mapPath, const std::vector<std::string>& textureFolders,
                        TextureFolders& folders, std::string& message) {
    std::string problem;
    // Folders given by name come first and so win over the one beside the map, and the first that
    // cannot be opened ends the call with a message.
    for (const std::string& folder : textureFolders) {
        if (!folders.add(folder, problem)) {
            message = folder + ": cannot open the textures folder (" + problem + ")";
            return false;
        }
    }
    // Most levels come without images: a missing or unreadable folder beside the file only
    // means that none of its faces has one.
    folders.add(fs::path(mapPath).parent_path() / LEVEL_TEXTURE_FOLDER, problem);
    return true;
}
