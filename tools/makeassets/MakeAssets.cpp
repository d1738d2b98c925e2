// makeassets: writes the engine's images and HUD font into a directory.
//
//     makeassets <output directory> [TrueType face]
//
// The ten images of the texture table and the five of level files' liquids and sky are painted
// procedurally; "roman.glf" is rasterised from the serif face (DejaVu Serif unless another is
// named). Every run writes the same bytes.
#include "Images.h"
#include "RomanFont.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

struct ImageFile {
    const char* fileName;
    Image (*make)();
};

const ImageFile IMAGE_FILES[] = {
    {"floor.tga", makeFloorImage},
    {"roof.tga", makeRoofImage},
    {"wall.tga", makeWallImage},
    {"tile.tga", makeTileImage},
    {"burndecal.tga", makeBurnDecalImage},
    {"muzzleflash.tga", makeMuzzleFlashImage},
    {"impactflash.tga", makeImpactFlashImage},
    {"bulletdecal.tga", makeBulletDecalImage},
    {"particle1.tga", makeParticle1Image},
    {"particle2.tga", makeParticle2Image},
    {"water.tga", makeWaterImage},
    {"slime.tga", makeSlimeImage},
    {"lava.tga", makeLavaImage},
    {"teleport.tga", makeTeleportImage},
    {"sky.tga", makeSkyImage},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: makeassets <output directory> [TrueType face]\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    const std::string facePath = argc == 3 ? argv[2] : SANDREL_FONT_FACE;

    std::error_code failure;
    std::filesystem::create_directories(directory, failure);
    if (failure) {
        std::fprintf(stderr, "makeassets: cannot create %s: %s\n", directory.c_str(),
                     failure.message().c_str());
        return 1;
    }
    for (const ImageFile& file : IMAGE_FILES) {
        const std::filesystem::path path = directory / file.fileName;
        if (!writeImage(path.string(), file.make())) {
            std::fprintf(stderr, "makeassets: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::string error;
    if (!writeRomanFont(facePath, (directory / "roman.glf").string(), error)) {
        std::fprintf(stderr, "makeassets: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
