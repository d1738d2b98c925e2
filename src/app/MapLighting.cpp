/*
 * Bakes the level's lights into pages, uploads each page as a texture and gives the leaves records
 * that point into those textures. Page order ties the steps together: a record's page number
 * indexes both the uploaded names and the baked pages.
 */
#include "app/MapLighting.h"

#include "app/Program.h"
#include "level/LevelLighting.h"
#include "platform/Platform.h"
#include "render/Tga.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Linear filtering without mipmaps: a page's smaller images would mix neighbouring faces.
constexpr TextureParameters PAGE_PARAMETERS{GL_LINEAR, GL_LINEAR, GL_CLAMP, GL_CLAMP, false};

// The page's texture name, or 0 when OpenGL did not take it.
unsigned int uploadPage(const LightmapPage& page, MessageBoxes& messages) {
    // The image owns its pixels through a unique_ptr, so the page's bytes are copied; 24 bits
    // match the page's three bytes per pixel.
    TgaImage image;
    image.width = static_cast<std::uint32_t>(page.width);
    image.height = static_cast<std::uint32_t>(page.height);
    image.bitsPerPixel = 24;
    image.pixels = std::make_unique<std::uint8_t[]>(page.rgb.size());
    std::copy(page.rgb.begin(), page.rgb.end(), image.pixels.get());
    Texture texture{};
    return uploadTexture(texture, image, PAGE_PARAMETERS, messages) ? texture.glName : 0;
}

} // namespace

void lightMapLevel(Program& program, const CompiledLevel& level, const MapWorld& map) {
    LevelLightmaps baked;
    bakeLevelLights(level, baked);
    std::vector<unsigned int> names;
    for (LightmapPage& page : baked.pages) {
        // A refused page still adds its 0, which keeps names[n] the texture of page n.
        names.push_back(uploadPage(page, program.platform.messageBoxes()));
        // The pixels are emptied once uploaded, while width and height stay for the records below.
        page.rgb = {};
    }
    const std::vector<std::vector<PolygonLightmap>> polygons = polygonLightmaps(level, map, baked);
    program.world.tree.leafList.forEach([&](const NodeRef& ref) {
        BspNode& leaf = *ref.node;
        // Leaf ids count from 1 and the vector from 0, so leaf 3 reads polygons[2].
        const std::vector<PolygonLightmap>& records = polygons[static_cast<size_t>(leaf.id - 1)];
        if (records.empty()) {
            return;
        }
        // The leaf owns the array and frees it through freeLightmaps. The trailing parentheses
        // value-initialise the records, so one skipped below is not left with indeterminate
        // fields.
        leaf.lightmaps = LeafLightmaps(new Lightmap[records.size()](), freeLightmaps);
        for (size_t i = 0; i < records.size(); ++i) {
            const PolygonLightmap& record = records[i];
            // Without a page the polygon keeps its base pass alone.
            if (record.page < 0) {
                continue;
            }
            Lightmap& lightmap = leaf.lightmaps[i];
            lightmap.glName = names[static_cast<size_t>(record.page)];
            lightmap.bitsPerPixel = 24;
            lightmap.width = static_cast<std::uint32_t>(baked.pages[record.page].width);
            lightmap.height = static_cast<std::uint32_t>(baked.pages[record.page].height);
            // One s and t pair for each of the triangle's three corners.
            std::copy(record.s, record.s + 3, lightmap.coordU);
            std::copy(record.t, record.t + 3, lightmap.coordV);
        }
    });
}
