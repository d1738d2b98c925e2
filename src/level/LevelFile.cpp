/*
 * Builds a playable level from a source path: compiles the map, fills the world, resolves a
 * surface for each texture name, bakes the light and assembles the mesh. The stages share one
 * LevelFile that each extends, so their order is fixed: surfaces need the map's texture names, the
 * bake needs the surfaces' average colours, and the mesh needs both surfaces and lightmaps.
 * Surface indices tie the parts together, with texture names first and the built-in floor, roof
 * and wall after them. A missing texture is no failure: its faces fall back to a built-in image.
 */
#include "level/LevelFile.h"

#include "level/PointFile.h"

#include "images/Miptex.h"
#include "images/TextureLibrary.h"
#include "images/Tga.h"
#include "level/EntityKeys.h"
#include "level/StageClock.h"
#include "level/bake/Bake.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace {

// A liquid's translucency: its own kind's key, opaque when the level sets none.
float liquidAlpha(const CompiledLevel& level, SurfaceKind kind) {
    const char* key = kind == SurfaceKind::Lava       ? "_lavaalpha"
                      : kind == SurfaceKind::Slime    ? "_slimealpha"
                      : kind == SurfaceKind::Teleport ? "_telealpha"
                                                      : "_wateralpha";
    // The clamp keeps the value a usable opacity: 1.5 becomes 1 and -0.2 becomes 0.
    const double alpha = entityNumber(level.worldspawn, key).value_or(1.0);
    return static_cast<float>(std::fmin(1.0, std::fmax(0.0, alpha)));
}

// Null means the kind has no image file of its own, and findImages then leaves the surface without
// frames.
const char* builtInFile(SurfaceKind kind) {
    switch (kind) {
    case SurfaceKind::Water:
        return WATER_IMAGE_FILE;
    case SurfaceKind::Slime:
        return SLIME_IMAGE_FILE;
    case SurfaceKind::Lava:
        return LAVA_IMAGE_FILE;
    case SurfaceKind::Teleport:
        return TELEPORT_IMAGE_FILE;
    case SurfaceKind::Sky:
        return SKY_IMAGE_FILE;
    default:
        return nullptr;
    }
}

// The textures of a surface's frames in the order they are shown: its own for a still texture;
// for an animated one "+0name", "+1name"… (or "+aname", "+bname"… for the alternate set) while
// the library has them, or its own when it has none of them.
std::vector<FoundTexture> frameTextures(const LevelSurface& surface, FoundTexture own,
                                        TextureLibrary& library) {
    std::vector<FoundTexture> frames;
    if (surface.kind.animated()) {
        // Index of the character that numbers the frame, counted back from the end: for "+0slip"
        // with base "slip", 6 - 4 - 1 = 1. The base must be shorter than the name, or the unsigned
        // subtraction wraps.
        const size_t digit = surface.name.size() - surface.kind.base.size() - 1;
        for (int frame = 0; frame < 10; ++frame) {
            std::string name = surface.name;
            name[digit] = static_cast<char>((surface.kind.alternate ? 'a' : '0') + frame);
            // The surface's own texture is copied here, not moved, so it is still whole for the
            // fallback below.
            FoundTexture texture = name == surface.name ? own : library.find(name);
            // The first gap ends the set: with frames 0, 1 and 3 present, only 0 and 1 are shown.
            if (texture.kind == TextureSourceKind::None) {
                break;
            }
            frames.push_back(std::move(texture));
        }
    }
    // The result is never empty, but its one entry may be a texture that was not found; imagesOf
    // turns that one down.
    if (frames.empty()) {
        frames.push_back(std::move(own));
    }
    return frames;
}

// One frame's pair of images; fullbright stays empty unless the texture is a wad one without its
// own palette.
struct SurfaceImages {
    RgbaImage image;
    RgbaImage fullbright;
};

// Converts one found texture to images. False means there is nothing to draw, either because the
// texture was not found or because its image came out empty.
bool imagesOf(const FoundTexture& found, const SurfaceName& kind, const Palette& palette,
              SurfaceImages& out) {
    const bool fence = kind.kind == SurfaceKind::Fence;
    if (found.kind == TextureSourceKind::Image) {
        out.image = found.image;
        return !out.image.empty();
    }
    if (found.kind != TextureSourceKind::Wad) {
        return false;
    }
    // A palette carried by the texture wins over the library's. Fullbright texels are taken only
    // with the library's palette.
    const Palette& own = found.miptex.palette ? *found.miptex.palette : palette;
    out.image = miptexImage(found.miptex, own, fence);
    if (!found.miptex.palette) {
        out.fullbright = fullbrightImage(found.miptex, own, fence);
    }
    return !out.image.empty();
}

void addWarning(LevelFile& file, const std::string& text) {
    file.messages.push_back(mapMessage(MessageSeverity::Warning, file.path, {}, text));
}

// Fills the surface from the library, or leaves it built-in. Tool and hidden surfaces are never
// drawn: they are not looked for.
void findImages(LevelSurface& surface, TextureLibrary& library, LevelFile& file) {
    if (surface.kind.kind == SurfaceKind::Hidden || surface.kind.kind == SurfaceKind::Tool) {
        return;
    }
    FoundTexture found = library.find(surface.name);
    // Read before found is moved from below. It is provisional: it goes back to "built-in" if no
    // frame yields an image.
    surface.source = found.source();
    // A wad sky is split into two layers and gets no frames, so hasImages has to look at skyFar as
    // well. A sky from a loose image takes the ordinary frame path.
    if (surface.kind.kind == SurfaceKind::Sky && found.kind == TextureSourceKind::Wad) {
        const Palette& palette = found.miptex.palette ? *found.miptex.palette : library.palette();
        const SkyLayers layers = skyLayers(found.miptex, palette);
        surface.skyFar = layers.far;
        surface.skyNear = layers.near;
        return;
    }
    const std::vector<FoundTexture> frames = frameTextures(surface, std::move(found), library);
    for (const FoundTexture& frame : frames) {
        SurfaceImages images;
        if (!imagesOf(frame, surface.kind, library.palette(), images)) {
            continue;
        }
        // Both lists grow together, even when fullbright is empty, because they are matched by
        // index.
        surface.frames.push_back(std::move(images.image));
        surface.fullbright.push_back(std::move(images.fullbright));
    }
    if (!surface.frames.empty()) {
        surface.width = surface.frames[0].width;
        surface.height = surface.frames[0].height;
        return;
    }
    surface.source = "built-in";
    if (const char* builtIn = builtInFile(surface.kind.kind)) {
        // Listed before the read, so a file that fails to load is recorded too, and only once
        // however many surfaces fall back on it.
        if (std::find(file.filesRead.begin(), file.filesRead.end(), builtIn) ==
            file.filesRead.end()) {
            file.filesRead.emplace_back(builtIn);
        }
        RgbaImage image;
        std::string reason;
        if (readTgaImage(builtIn, image, reason)) {
            if (surface.kind.kind == SurfaceKind::Sky) {
                surface.skyFar = std::move(image);
            } else {
                // Width and height keep BUILT_IN_REPEAT here, so the image repeats every 64 map
                // units whatever its real size.
                surface.frames.push_back(std::move(image));
                surface.fullbright.emplace_back();
            }
            return;
        }
        addWarning(file, std::string(builtIn) + ": " + reason + "; its faces get a built-in image");
    }
}

// Appends the surfaces in map.textures' order, so a texture's index is also its surface's index.
void gatherSurfaces(const CompiledLevel& level, const LevelFileSource& source, LevelFile& file) {
    const std::string* wad = level.worldspawn.value("wad");
    TextureLibrary library;
    library.open(source.path, wad ? std::string_view(*wad) : std::string_view(),
                 {source.textureFolders.begin(), source.textureFolders.end()});
    for (const std::string& name : file.map.textures) {
        LevelSurface& surface = file.surfaces.emplace_back();
        surface.name = name;
        surface.kind = classifySurface(name);
        if (isLiquid(surface.kind.kind)) {
            surface.alpha = liquidAlpha(level, surface.kind.kind);
        }
        findImages(surface, library, file);
    }
    // Taken after the loop, so whatever the lookups add is included.
    for (const std::string& warning : library.warnings()) {
        addWarning(file, warning);
    }
    for (const std::filesystem::path& read : library.filesRead()) {
        file.filesRead.push_back(read.string());
    }
    // This order must match the offsets 0, 1 and 2 that surfaceOf adds: with 5 textures, floor is
    // 5, roof 6 and wall 7.
    for (const BuiltInFacing facing :
         {BuiltInFacing::Floor, BuiltInFacing::Roof, BuiltInFacing::Wall}) {
        file.surfaces.emplace_back().facing = facing;
    }
}

// Whether the surface has images of its own to draw with.
bool hasImages(const LevelSurface& surface) {
    return !surface.frames.empty() || !surface.skyFar.empty();
}

// The surface a world polygon draws: its texture's, or for a texture found nowhere the built-in
// floor, roof or wall by the way the polygon faces (the largest component of its normal decides).
int surfaceOf(const LevelFile& file, int texture, const Vector& normal) {
    if (hasImages(file.surfaces[static_cast<size_t>(texture)])) {
        return texture;
    }
    const int floor = static_cast<int>(file.map.textures.size());
    // Y is up, and a tie counts as level: normal (0.6, 0.8, 0) gives the floor, (0.8, 0.6, 0) the
    // wall and (0, -1, 0) the roof.
    const float up = std::fabs(normal.y);
    if (up < std::fabs(normal.x) || up < std::fabs(normal.z)) {
        return floor + 2;
    }
    return normal.y > 0.0f ? floor : floor + 1;
}

// Surface indices by leaf, then by polygon. Each leaf's polygons must be in the same order as its
// polygonTextures entry.
std::vector<std::vector<int>> polygonSurfaces(const World& world, const LevelFile& file) {
    std::vector<std::vector<int>> surfaces(file.map.polygonTextures.size());
    world.tree.leafList.forEach([&](const NodeRef& ref) {
        // Node ids count from 1, the per-leaf lists from 0.
        const size_t leaf = static_cast<size_t>(ref.node->id - 1);
        const std::vector<int>& textures = file.map.polygonTextures[leaf];
        for (size_t i = 0; i < textures.size(); ++i) {
            surfaces[leaf].push_back(
                surfaceOf(file, textures[i], ref.node->polygons[i].faceNormal()));
        }
    });
    return surfaces;
}

// The average colour of each texture's first frame, for the bake; white for a texture found
// nowhere (drawn with a built-in image) and for the sky's layers.
std::vector<Vector3d> surfaceColours(const LevelFile& file) {
    std::vector<Vector3d> colours;
    for (size_t t = 0; t < file.map.textures.size(); ++t) {
        const LevelSurface& surface = file.surfaces[t];
        Vector3d colour{1, 1, 1};
        // A liquid drawn with its built-in file has a frame, so it is averaged too rather than
        // left white.
        if (!surface.frames.empty() && !surface.frames.front().empty()) {
            const RgbaImage& image = surface.frames.front();
            double sum[3] = {};
            const size_t texels = static_cast<size_t>(image.width) * image.height;
            for (size_t i = 0; i < texels; ++i) {
                for (size_t c = 0; c < 3; ++c) {
                    sum[c] += image.rgba[i * 4 + c];
                }
            }
            // Brings the sums to 0..1: two texels of 255 and 0 sum to 255, times 1/510 gives 0.5.
            // Alpha is not weighed, so see-through texels count as well.
            const double scale = 1.0 / (255.0 * static_cast<double>(texels));
            colour = {sum[0] * scale, sum[1] * scale, sum[2] * scale};
        }
        colours.push_back(colour);
    }
    return colours;
}

// Covers the three built-in entries too, since polygonSurfaces can yield their indices.
std::vector<SurfaceKind> surfaceKinds(const LevelFile& file) {
    std::vector<SurfaceKind> kinds;
    for (const LevelSurface& surface : file.surfaces) {
        kinds.push_back(surface.kind.kind);
    }
    return kinds;
}

} // namespace

bool buildLevelFile(const LevelFileSource& source, World& world, LevelFile& file) {
    StageClock timer(file.times);
    file.path = source.path;
    file.filesRead.push_back(source.path);
    CompiledLevel level;
    if (!compileMapFile(source.path, level, file.messages)) {
        return false;
    }
    // Compilation can succeed and still leave no leaves, so this case adds its own error message.
    if (level.leaves.empty()) {
        file.messages.push_back(
            mapMessage(MessageSeverity::Error, source.path, {}, "the level could not be compiled"));
        return false;
    }
    timer.stage("compile");
    file.leak = level.leak;
    buildMapWorld(level, file.map, world);
    timer.stage("world");
    // Needs map.textures from buildMapWorld, and must precede the bake and the mesh, which read
    // the surfaces.
    gatherSurfaces(level, source, file);
    timer.stage("textures");
    bakeLevelLights(level, {surfaceColours(file)}, file.lightmaps);
    timer.stage("light");
    file.mesh =
        buildLevelMesh(world, polygonSurfaces(world, file),
                       polygonLightmaps(level, file.map, file.lightmaps), surfaceKinds(file));
    timer.stage("mesh");
    if (const std::string* fog = level.worldspawn.value("_fog")) {
        file.fog = *fog;
    }
    // Also true when there are no leaves in the list at all.
    if (std::all_of(file.map.polygonTextures.begin(), file.map.polygonTextures.end(),
                    [](const std::vector<int>& leaf) { return leaf.empty(); })) {
        file.messages.push_back(
            mapMessage(MessageSeverity::Error, source.path, {}, "the level has no face to draw"));
        return false;
    }
    // Reached only by a load that succeeds; the earlier returns skip the point file.
    writePointFile(source.path, file.leak, file.messages);
    return true;
}
