/*
 * Gives the faces' lumel grids their places on shared pages and turns their light into bytes
 * there. packFaces has to run first: it reorders the faces and sets the page and position that
 * writeLightmaps reads, so the light list must follow the sorted order. writeGrid then writes a
 * grid with its border, for the steady light into a page and for each animated style into a layer
 * of its own.
 */
#include "level/bake/Pack.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double LUMEL_CEILING = 255.0;

// Values up to 1 give 1, and 600 gives 1024.
int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) {
        size *= 2;
    }
    return size;
}

// Gamma leaves 0 and 255 where they are and moves what lies between: at gamma 2, 64 becomes 255 ·
// √(64 / 255) = 127.7, stored as 128. Clamping first keeps a negative base out of pow and the
// result within a byte.
std::uint8_t lumelByte(double value, double gamma) {
    double v = std::clamp(value, 0.0, LUMEL_CEILING);
    if (gamma != 1.0) {
        v = LUMEL_CEILING * std::pow(v / LUMEL_CEILING, 1.0 / gamma);
    }
    return static_cast<std::uint8_t>(std::lround(v));
}

// Writes the grid's light at (x, y) of an image `width` texels wide, with a border that repeats
// the grid's edge, corners included.
void writeGrid(const FaceLightmap& lightmap, const LumelLight& light, double gamma,
               std::uint8_t* image, int width, int x, int y) {
    const auto texel = [&](int tx, int ty) {
        return image +
               (static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx)) * 3;
    };
    for (int j = 0; j < lightmap.height; ++j) {
        for (int i = 0; i < lightmap.width; ++i) {
            const Vector3d& value =
                light.colour[static_cast<size_t>(j) * static_cast<size_t>(lightmap.width) +
                             static_cast<size_t>(i)];
            std::uint8_t* rgb = texel(x + i, y + j);
            rgb[0] = lumelByte(value.x, gamma);
            rgb[1] = lumelByte(value.y, gamma);
            rgb[2] = lumelByte(value.z, gamma);
        }
    }
    const int x1 = x + lightmap.width - 1;
    const int y1 = y + lightmap.height - 1;
    for (int ty = y - LIGHTMAP_BORDER; ty <= y1 + LIGHTMAP_BORDER; ++ty) {
        for (int tx = x - LIGHTMAP_BORDER; tx <= x1 + LIGHTMAP_BORDER; ++tx) {
            if (tx >= x && tx <= x1 && ty >= y && ty <= y1) {
                continue;
            }
            // The clamp finds the nearest texel of the grid, so a corner of the border copies the
            // grid's corner. The grid must be written by now, since its bytes are what is copied.
            const std::uint8_t* from = texel(std::clamp(tx, x, x1), std::clamp(ty, y, y1));
            std::copy(from, from + 3, texel(tx, ty));
        }
    }
}

} // namespace

void packFaces(std::vector<FaceSamples>& faces, std::vector<LightmapPage>& pages) {
    pages.clear();
    if (faces.empty()) {
        return;
    }
    // A shelf is as high as its tallest grid, so neighbours of like height waste little. Equal
    // sizes keep their order, which makes the packing repeatable.
    std::stable_sort(faces.begin(), faces.end(), [](const FaceSamples& p, const FaceSamples& q) {
        if (p.lightmap.height != q.lightmap.height) {
            return p.lightmap.height > q.lightmap.height;
        }
        return p.lightmap.width > q.lightmap.width;
    });
    int page = 0;
    int x = 0;
    int y = 0;
    int shelf = 0;
    int usedWidth = 0;
    for (FaceSamples& face : faces) {
        const int w = face.lightmap.width + 2 * LIGHTMAP_BORDER;
        const int h = face.lightmap.height + 2 * LIGHTMAP_BORDER;
        // Grids may be at most 1022 lumels each way: with the border on both sides that fills the
        // page's 1024.
        if (x + w > LIGHTMAP_PAGE_SIZE) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > LIGHTMAP_PAGE_SIZE) {
            page += 1;
            x = 0;
            y = 0;
            shelf = 0;
            // Starts again with each page, because only the last page is cut down to what it uses.
            usedWidth = 0;
        }
        face.lightmap.page = page;
        face.lightmap.x = x + LIGHTMAP_BORDER;
        face.lightmap.y = y + LIGHTMAP_BORDER;
        x += w;
        shelf = std::max(shelf, h);
        usedWidth = std::max(usedWidth, x);
    }
    pages.resize(static_cast<size_t>(page) + 1);
    for (LightmapPage& p : pages) {
        p.width = LIGHTMAP_PAGE_SIZE;
        p.height = LIGHTMAP_PAGE_SIZE;
    }
    // y and shelf still describe the last page: 300 texels used across and 130 up give an image of
    // 512 by 256.
    pages.back().width = powerOfTwoAtLeast(usedWidth);
    pages.back().height = powerOfTwoAtLeast(y + shelf);
    for (LightmapPage& p : pages) {
        p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    }
}

void writeLightmaps(const std::vector<FaceSamples>& faces, const std::vector<FaceLight>& light,
                    const BakeSettings& settings, LevelLightmaps& out) {
    // Faces share pages but never texels.
    parallelFor(static_cast<int>(faces.size()), [&](int f) {
        const FaceLightmap& lightmap = faces[static_cast<size_t>(f)].lightmap;
        LightmapPage& page = out.pages[static_cast<size_t>(lightmap.page)];
        writeGrid(lightmap, light[static_cast<size_t>(f)].steady, settings.gamma, page.rgb.data(),
                  page.width, lightmap.x, lightmap.y);
    });
    // The layers in the faces' order, then filled each on its own.
    struct Source {
        const FaceLightmap* lightmap;
        const LumelLight* light;
    };
    // sources[s] goes with out.styled[s], so out.styled has to be empty on entry. Growing that
    // list can move its layers, so filling them waits until it is complete; the pointers kept here
    // lead into `faces` and `light`, which do not change.
    std::vector<Source> sources;
    for (size_t f = 0; f < faces.size(); ++f) {
        const FaceSamples& face = faces[f];
        const FaceLightmap& lightmap = face.lightmap;
        // The leaf and index lead from the sorted order back to the level's. out.faces must
        // already have its full shape, as nothing is resized here.
        out.faces[static_cast<size_t>(face.leaf)][static_cast<size_t>(face.index)] = lightmap;
        out.lumels += static_cast<long long>(lightmap.width) * lightmap.height;
        for (const StyleLight& style : light[f].styles) {
            StyledLightmap& layer = out.styled.emplace_back();
            layer.style = style.style;
            layer.page = lightmap.page;
            layer.x = lightmap.x - LIGHTMAP_BORDER;
            layer.y = lightmap.y - LIGHTMAP_BORDER;
            layer.width = lightmap.width + 2 * LIGHTMAP_BORDER;
            layer.height = lightmap.height + 2 * LIGHTMAP_BORDER;
            sources.push_back({&lightmap, &style.light});
        }
    }
    parallelFor(static_cast<int>(sources.size()), [&](int s) {
        StyledLightmap& layer = out.styled[static_cast<size_t>(s)];
        layer.rgb.assign(static_cast<size_t>(layer.width) * layer.height * 3, 0);
        // The layer's image begins at the border's corner, so the grid starts one border in.
        writeGrid(*sources[static_cast<size_t>(s)].lightmap, *sources[static_cast<size_t>(s)].light,
                  settings.gamma, layer.rgb.data(), layer.width, LIGHTMAP_BORDER, LIGHTMAP_BORDER);
    });
}
