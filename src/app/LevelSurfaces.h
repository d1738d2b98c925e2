// The images of a level file's faces. A face whose texture name has an image of its own,
// `<name>.tga` in the folder `--textures` names or in `textures/` beside the level file, is drawn
// with it at the image's real size; the others get built-in images: liquids and sky their own
// (water.tga, slime.tga, lava.tga, teleport.tga, sky.tga), the rest floor.tga, roof.tga or
// wall.tga by the way they face. Nothing is looked for anywhere else.
#pragma once

#include "math/Vector.h"
#include "render/Texture.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class MessageBoxes;
struct MapWorld;
struct World;

// The folder beside a level file that holds its images.
inline constexpr const char* LEVEL_TEXTURE_FOLDER = "textures";

// The built-in images of liquids and sky, read from the working directory when a face needs one.
inline constexpr const char* WATER_IMAGE_FILE = "water.tga";
inline constexpr const char* SLIME_IMAGE_FILE = "slime.tga";
inline constexpr const char* LAVA_IMAGE_FILE = "lava.tga";
inline constexpr const char* TELEPORT_IMAGE_FILE = "teleport.tga";
inline constexpr const char* SKY_IMAGE_FILE = "sky.tga";

// Map units per repeat of a built-in image; the sky's clouds repeat four times as far apart.
inline constexpr float BUILT_IN_REPEAT = 64.0f;
inline constexpr float SKY_REPEAT = 256.0f;

// What texture names and image files are matched by: the name after its last '/' or '\', in
// ASCII lower case, with '*' read as '#'. Windows file names cannot hold a '*', so a liquid's
// image is "#water1.tga" there ("*water1.tga" works too where the file system takes it).
std::string imageKey(std::string_view name);

// floor.tga for a normal turned up, roof.tga turned down, wall.tga otherwise: the largest
// component of the (world) normal decides. An index into the texture table.
int imageFacing(const Vector& normal);

// The .tga files of the texture folders by key, each folder read once. Only files found by
// reading a folder are ever opened, so no texture name, whatever it holds ("..", a slash, a
// drive), reaches the file system.
class TextureFolders {
public:
    // Adds the folder's .tga files whose keys no earlier folder holds. False, with the reason,
    // when the folder cannot be read.
    bool add(const std::filesystem::path& folder, std::string& problem);
    // The file of a texture name, or nullptr.
    const std::filesystem::path* find(std::string_view textureName) const;

private:
    std::unordered_map<std::string, std::filesystem::path> files;
};

// A built-in image file and the map units of one repeat.
struct BuiltInImage {
    const char* file;
    float repeat;
};

// The built-in image for a face with no image of its own: a liquid's or the sky's, by the
// name's surface kind; nullptr for the rest, which get floor, roof or wall by their normal.
const BuiltInImage* builtInImage(std::string_view textureName);

// How a triangle is textured: the image, and the scales that turn the face's u, v (texels, as
// the map gives them) into image repeats. v runs down an image, as level editors show it, and
// the images' first rows are their bottom ones, so scaleV is negative.
struct SurfaceImage {
    unsigned int glName = 0;
    float scaleU = 1.0f;
    float scaleV = 1.0f;
};

class LevelSurfaces {
public:
    // table is the loaded texture table: floor, roof and wall come from it.
    LevelSurfaces(const Texture* table, MessageBoxes& messages);

    // Gives every triangle of the world the image of its face's texture name (map names them).
    // Each image file is read once; one that does not load is reported in one box naming it,
    // and its faces get their built-in image.
    void apply(World& world, const MapWorld& map);

    TextureFolders folders;
    // Every image file read, once each, in the order first needed, and the ones that failed.
    std::vector<std::filesystem::path> read;
    std::vector<std::filesystem::path> failed;

private:
    // The images a texture name may get before the one by orientation: its own file, the
    // built-in one of a liquid or the sky; null where it has none.
    struct Candidates {
        const std::filesystem::path* own;
        const BuiltInImage* builtIn;
    };

    SurfaceImage chooseImage(const Candidates& candidates, const Vector& normal);
    // The image of a file at its real size, loaded on first use; nullptr when it does not load.
    const SurfaceImage* image(const std::filesystem::path& path);

    const Texture* table;
    MessageBoxes& messages;
    std::map<std::filesystem::path, std::optional<SurfaceImage>> images;
};

// The texture folders of a level file into folders: textureFolders (--textures) first, in their
// order, then textures/ beside the level file when there is one. False, with the message to show,
// at the first of textureFolders that cannot be read.
bool openTextureFolders(const std::string& mapPath, const std::vector<std::string>& textureFolders,
                        TextureFolders& folders, std::string& message);
