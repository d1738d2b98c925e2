// A level file as the program plays it: one record, built from the file's path, that holds
// everything of the level but its GL names (render/LevelFileGl.h uploads those): the engine's
// records of the compiled level, the images of its textures as its archives and folders give
// them, the baked lightmap pages, the mesh the batched drawer draws, the triangles the camera
// collides with and the messages of the load. Nothing here calls OpenGL, so a level can be built
// on any thread and handed over whole.
#pragma once

#include "images/Image.h"
#include "level/LevelMesh.h"
#include "level/MapWorld.h"
#include "level/SurfaceKind.h"
#include "level/bake/Lightmaps.h"

#include <optional>
#include <string>
#include <vector>

struct LevelFileSource {
    std::string path;
    // The `--textures` folders, in the order given.
    std::vector<std::string> textureFolders;
};

// Map units per repeat of a built-in image.
inline constexpr int BUILT_IN_REPEAT = 64;

// The built-in images of liquids and sky found nowhere, read from the working directory.
inline constexpr const char* WATER_IMAGE_FILE = "water.tga";
inline constexpr const char* SLIME_IMAGE_FILE = "slime.tga";
inline constexpr const char* LAVA_IMAGE_FILE = "lava.tga";
inline constexpr const char* TELEPORT_IMAGE_FILE = "teleport.tga";
inline constexpr const char* SKY_IMAGE_FILE = "sky.tga";

// The entry of the texture table a surface found nowhere is drawn with, by the way it faces.
enum class BuiltInFacing { None, Floor, Roof, Wall };

// What a face of one drawn surface shows. Every texture name of the map is one; so is each way
// a face of a texture found nowhere can face, which the built-in floor, roof and wall stand for.
struct LevelSurface {
    std::string name;
    SurfaceName kind;
    // "wad:<file>", "image:<file>" or "built-in".
    std::string source = "built-in";
    // The frames in the order they are shown: one for a still texture, the whole set its name
    // belongs to for an animated one. Empty for a surface of the texture table.
    std::vector<RgbaImage> frames;
    // Parallel to frames: the texels that keep their colour whatever the light, alone (an empty
    // image where a frame has none).
    std::vector<RgbaImage> fullbright;
    // A sky's far layer and near layer, whose holes show the far one.
    RgbaImage skyFar;
    RgbaImage skyNear;
    BuiltInFacing facing = BuiltInFacing::None;
    // The texels a face's texture coordinates count in (the first frame's size).
    int width = BUILT_IN_REPEAT;
    int height = BUILT_IN_REPEAT;
    // Liquids: 1 opaque, less translucent (the worldspawn's _wateralpha and its kin).
    float alpha = 1.0f;
};

struct LevelFile {
    std::string path;
    MapWorld map;
    // The surfaces by index: first one per texture name of the map, in map.textures' order,
    // then the built-in floor, roof and wall.
    std::vector<LevelSurface> surfaces;
    LevelLightmaps lightmaps;
    LevelMesh mesh;
    // The worldspawn's "_fog", as written (empty when it has none).
    std::string fog;
    // The compiler's leak in map coordinates, for the point file (map.leak holds its world
    // points).
    std::optional<LevelLeak> leak;
    // Warnings of the load (archives missing or damaged, textures found elsewhere), and the
    // compiler's.
    std::vector<MapMessage> messages;
    // Every file the load read or looked for to read: the level file first, then the archives,
    // loose images and palette its textures came from, and the built-in images it fell back on.
    std::vector<std::string> filesRead;
    // Seconds per stage of the load, in order.
    std::vector<std::pair<std::string, double>> times;
};

// Compiles, bakes and gathers the level, and writes or removes its leak's point file beside it
// (level/PointFile.h). The tree, leaves and portals go into world, which must be fresh. False when
// the file cannot be read or compiled or has no face to draw; messages then say why.
bool buildLevelFile(const LevelFileSource& source, World& world, LevelFile& file);
