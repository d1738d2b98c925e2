#include "level/LevelFile.h"

#include "images/Miptex.h"
#include "images/TextureLibrary.h"
#include "images/Tga.h"
#include "level/EntityKeys.h"

#include <chrono>
#include <cmath>
#include <string_view>

namespace {

class StageTimer {
public:
    explicit StageTimer(std::vector<std::pair<std::string, double>>& times) : times(times) {}
    void stage(const char* name) {
        const auto now = std::chrono::steady_clock::now();
        times.emplace_back(name, std::chrono::duration<double>(now - last).count());
        last = now;
    }

private:
    std::vector<std::pair<std::string, double>>& times;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
};

// A liquid's translucency: its own kind's key, opaque when the level sets none.
float liquidAlpha(const CompiledLevel& level, SurfaceKind kind) {
    const char* key = kind == SurfaceKind::Lava      ? "_lavaalpha"
                      : kind == SurfaceKind::Slime    ? "_slimealpha"
                      : kind == SurfaceKind::Teleport ? "_telealpha"
                                                      : "_wateralpha";
    const double alpha = entityNumber(level.worldspawn, key).value_or(1.0);
    return static_cast<float>(std::fmin(1.0, std::fmax(0.0, alpha)));
}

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

// The names of an animation's frames in the order they are shown: "+0name", "+1name"… (or
// "+aname", "+bname"… for the alternate set) while the library has them.
std::vector<std::string> frameNames(const SurfaceName& kind, const std::string& name,
                                    const TextureLibrary& library) {
    const size_t plus = name.size() - kind.base.size() - 2;
    std::vector<std::string> names;
    for (int frame = 0; frame < 10; ++frame) {
        std::string candidate = name;
        candidate[plus + 1] = static_cast<char>((kind.alternate ? 'a' : '0') + frame);
        if (!library.has(candidate)) {
            break;
        }
        names.push_back(std::move(candidate));
    }
    return names;
}

struct SurfaceImages {
    RgbaImage image;
    RgbaImage fullbright;
};

bool imagesOf(const FoundTexture& found, const SurfaceName& kind, const Palette& palette,
              SurfaceImages& out) {
    const bool fence = kind.kind == SurfaceKind::Fence;
    if (found.from == TextureFrom::Image) {
        out.image = found.image;
        return !out.image.empty();
    }
    if (found.from != TextureFrom::Wad) {
        return false;
    }
    const Palette& own = found.miptex.palette ? *found.miptex.palette : palette;
    out.image = miptexImage(found.miptex, own, fence);
    if (!found.miptex.palette) {
        out.fullbright = fullbrightImage(found.miptex, own, fence);
    }
    return !out.image.empty();
}

void addWarning(LevelFile& file, const std::string& text) {
    file.messages.push_back({false, file.path + ": " + text});
}

// Fills the surface from the library, or leaves it built-in.
void findImages(LevelSurface& surface, TextureLibrary& library, LevelFile& file) {
    const FoundTexture found = library.find(surface.name);
    surface.source = found.source();
    if (surface.kind.kind == SurfaceKind::Sky && found.from == TextureFrom::Wad) {
        const Palette& palette = found.miptex.palette ? *found.miptex.palette : library.palette();
        const SkyLayers layers = skyLayers(found.miptex, palette);
        surface.skyFar = layers.far;
        surface.skyNear = layers.near;
        return;
    }
    std::vector<std::string> names;
    if (surface.kind.animated()) {
        names = frameNames(surface.kind, surface.name, library);
    }
    if (names.empty()) {
        names.push_back(surface.name);
    }
    for (const std::string& name : names) {
        SurfaceImages images;
        if (!imagesOf(name == surface.name ? found : library.find(name), surface.kind,
                      library.palette(), images)) {
            continue;
        }
        surface.frames.push_back(std::move(images.image));
        surface.fullbright.push_back(std::move(images.fullbright));
    }
    if (!surface.frames.empty()) {
        surface.width = surface.frames[0].width;
        surface.height = surface.frames[0].height;
        return;
    }
    surface.source = "built-in";
    if (const char* file_ = builtInFile(surface.kind.kind)) {
        RgbaImage image;
        std::string reason;
        if (readTga(file_, image, reason)) {
            if (surface.kind.kind == SurfaceKind::Sky) {
                surface.skyFar = std::move(image);
            } else {
                surface.frames.push_back(std::move(image));
                surface.fullbright.emplace_back();
            }
            return;
        }
        addWarning(file, std::string(file_) + ": " + reason + "; its faces get a built-in image");
    }
}

void gatherSurfaces(const CompiledLevel& level, const LevelFileSource& source, LevelFile& file) {
    const std::string* wad = level.worldspawn.value("wad");
    TextureLibrary library;
    std::vector<std::string> warnings;
    library.open({source.path, wad ? *wad : std::string(), source.textureFolders}, warnings);
    for (const std::string& name : file.map.textures) {
        LevelSurface& surface = file.surfaces.emplace_back();
        surface.name = name;
        surface.kind = classifySurface(name);
        if (isLiquid(surface.kind.kind)) {
            surface.alpha = liquidAlpha(level, surface.kind.kind);
        }
        findImages(surface, library, file);
    }
    for (const std::string& warning : library.warnings()) {
        addWarning(file, warning);
    }
    for (const BuiltInFacing facing :
         {BuiltInFacing::Floor, BuiltInFacing::Roof, BuiltInFacing::Wall}) {
        file.surfaces.emplace_back().facing = facing;
    }
}

} // namespace

bool buildLevelFile(const LevelFileSource& source, World& world, LevelFile& file) {
    StageTimer timer(file.times);
    file.path = source.path;
    CompiledLevel level;
    if (!compileMapFile(source.path, level, file.messages)) {
        return false;
    }
    if (level.leaves.empty()) {
        file.messages.push_back({true, source.path + ": the level could not be compiled"});
        return false;
    }
    timer.stage("compile");
    buildMapWorld(level, file.map, world);
    timer.stage("world");
    gatherSurfaces(level, source, file);
    timer.stage("textures");
    bakeLevelLights(level, file.lightmaps);
    timer.stage("light");
    file.mesh = buildLevelMesh(world, file.map, polygonLightmaps(level, file.map, file.lightmaps),
                               file.surfaces);
    timer.stage("mesh");
    if (const std::string* fog = level.worldspawn.value("_fog")) {
        file.fog = *fog;
    }
    if (file.map.collision.empty()) {
        file.messages.push_back({true, source.path + ": the level has no face to draw"});
        return false;
    }
    return true;
}
