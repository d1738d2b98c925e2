// The lightmap bake: each polygon's 16 x 16 image on its plane, lit by the static lights, written
// as a TGA file and read back as a texture, leaf by leaf.
#include "lighting/Lightmap.h"

#include "geometry/Plane.h"
#include "lighting/TgaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr float LUMEL_STEP = 1.0f / LIGHTMAP_SIZE;
constexpr float CHANNEL_CEILING = 255.0f;
constexpr int LIGHTMAP_BYTES = LIGHTMAP_SIZE * LIGHTMAP_SIZE * 4;

const StaticLight LEVEL_STATIC_LIGHTS[STATIC_LIGHT_COUNT] = {
    {{-4, 9, -50}, 5, 300, 255, 255, 255},   {{-28, 9, -50}, 5, 300, 255, 255, 255},
    {{-52, 9, -50}, 5, 300, 255, 255, 255},  {{-4, 9, 50}, 5, 300, 255, 255, 255},
    {{-28, 9, 50}, 5, 300, 255, 255, 255},   {{-52, 9, 50}, 5, 300, 255, 255, 255},
    {{110, 5, 120}, 30, 100, 255, 255, 255}, {{140, 0, -20}, 10, 100, 0, 255, 255},
    {{0, 25, 0}, 12, 45, 250, 50, 170},
};

// The axis the lightmap projection drops: x projects on y–z, y on x–z, z on x–y.
enum class DroppedAxis { X, Y, Z };

// ---- Projection onto the polygon's plane ----

// By the largest normal component, ties going to the later choice. When that lands on a zero
// component (two components tie for the largest, as for a wall facing along (1, 1, 0)), solving
// the plane for it would divide by zero, so the largest component decides outright instead.
DroppedAxis projectionOf(Vector n) {
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    DroppedAxis axis = DroppedAxis::Z;
    if (ax > ay && ax > az) {
        axis = DroppedAxis::X;
    } else if (ay > ax && ay > az) {
        axis = DroppedAxis::Y;
    }
    if (axis == DroppedAxis::Z && az == 0.0f) {
        axis = ax >= ay ? DroppedAxis::X : DroppedAxis::Y;
    }
    return axis;
}

struct Projected {
    float u;
    float v;
};

Projected project(Vector p, DroppedAxis axis) {
    switch (axis) {
    case DroppedAxis::X:
        return {p.y, p.z};
    case DroppedAxis::Y:
        return {p.x, p.z};
    default:
        return {p.x, p.y};
    }
}

// The point of the plane n · X + d = 0 that projects to (u, v). A zero normal (a degenerate
// polygon, which no light reaches) keeps the dropped coordinate of fallback.
Vector onPlane(Projected at, Vector n, float d, DroppedAxis axis, Vector fallback) {
    switch (axis) {
    case DroppedAxis::X:
        return {n.x == 0.0f ? fallback.x : -(n.y * at.u + n.z * at.v + d) / n.x, at.u, at.v};
    case DroppedAxis::Y:
        return {at.u, n.y == 0.0f ? fallback.y : -(n.x * at.u + n.z * at.v + d) / n.y, at.v};
    default:
        return {at.u, at.v, n.z == 0.0f ? fallback.z : -(n.x * at.u + n.y * at.v + d) / n.z};
    }
}

// (value − low) / (high − low), or 0 when the range is empty (a polygon seen edge-on).
float fraction(float value, float low, float high) {
    return high > low ? (value - low) / (high - low) : 0.0f;
}

std::uint8_t channel(float value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0.0f, CHANNEL_CEILING));
}

// ---- One image ----

void bakeImage(const Polygon& polygon, Lightmap& lightmap, const StaticLight* staticLights,
               int lightCount, std::uint8_t* image) {
    const Vector v0 = polygon.vertices[0].position;
    const Vector n = normalized(polygon.faceNormal());
    const float d = -dotProduct(n, v0);
    const DroppedAxis axis = projectionOf(n);

    Projected corners[3];
    float uMin = 0.0f, uMax = 0.0f, vMin = 0.0f, vMax = 0.0f;
    for (int k = 0; k < 3; ++k) {
        corners[k] = project(polygon.vertices[k].position, axis);
        uMin = k == 0 ? corners[k].u : std::min(uMin, corners[k].u);
        uMax = k == 0 ? corners[k].u : std::max(uMax, corners[k].u);
        vMin = k == 0 ? corners[k].v : std::min(vMin, corners[k].v);
        vMax = k == 0 ? corners[k].v : std::max(vMax, corners[k].v);
    }
    for (int k = 0; k < 3; ++k) {
        lightmap.coordU[k] = fraction(corners[k].u, uMin, uMax);
        lightmap.coordV[k] = fraction(corners[k].v, vMin, vMax);
    }

    const Vector origin = onPlane({uMin, vMin}, n, d, axis, v0);
    const Vector alongU = onPlane({uMax, vMin}, n, d, axis, v0) - origin;
    const Vector alongV = onPlane({uMin, vMax}, n, d, axis, v0) - origin;

    // Which side of the plane a light is on holds for every lumel, so the image is lit one light
    // at a time; each lumel still adds up its lights in table order.
    constexpr int LUMEL_COUNT = LIGHTMAP_SIZE * LIGHTMAP_SIZE;
    Vector lumels[LUMEL_COUNT];
    float red[LUMEL_COUNT] = {};
    float green[LUMEL_COUNT] = {};
    float blue[LUMEL_COUNT] = {};
    for (int j = 0; j < LIGHTMAP_SIZE; ++j) {
        for (int i = 0; i < LIGHTMAP_SIZE; ++i) {
            lumels[j * LIGHTMAP_SIZE + i] =
                origin + alongU * (float(i) * LUMEL_STEP) + alongV * (float(j) * LUMEL_STEP);
        }
    }
    for (int l = 0; l < lightCount; ++l) {
        const StaticLight& light = staticLights[l];
        // Lights behind the polygon or in its plane give nothing.
        if (classifyPoint(light.position, {n, v0}) != Side::Front) {
            continue;
        }
        for (int k = 0; k < LUMEL_COUNT; ++k) {
            const Vector toLight = light.position - lumels[k];
            float distance = magnitude(toLight);
            if (distance == 0.0f) {
                distance = 1.0f;
            }
            if (distance >= light.radius) {
                continue;
            }
            const float cosine = dotProduct(n, toLight * (1.0f / distance));
            const float s = cosine * light.brightness / distance;
            red[k] += s * light.red;
            green[k] += s * light.green;
            blue[k] += s * light.blue;
        }
    }
    for (int k = 0; k < LUMEL_COUNT; ++k) {
        std::uint8_t* pixel = image + k * 4;
        pixel[0] = channel(red[k]);
        pixel[1] = channel(green[k]);
        pixel[2] = channel(blue[k]);
        pixel[3] = 255;
    }
}

// ---- Files and the walk over the leaves ----

// images below the start directory, with the platform's separator.
std::string imageDirectoryOf(const char* startDirectory) {
    return (std::filesystem::path(startDirectory) / "images").string();
}

// What a failed write leaves behind (an empty or cut file on a full disk) would be read back as
// a damaged image without a word; once it is gone the reader reports the file as not found, as
// it does every other lightmap that could not be written. A folder of that name stays: the
// reader reports it the same way.
void removeLeftover(const char* fileName) {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(fileName, error))) {
        std::filesystem::remove(fileName, error);
    }
}

struct Bake {
    const StaticLight* staticLights;
    int& lightmapCounter;
    std::string imageDirectory;
    int failedWrites = 0;
};

void bakeNode(BspNode& node, Bake& bake) {
    if (!node.isLeaf) {
        if (node.front) {
            bakeNode(*node.front, bake);
        }
        if (node.back) {
            bakeNode(*node.back, bake);
        }
        return;
    }
    node.lightmaps = LeafLightmaps(new Lightmap[node.polygons.size()](), freeLightmaps);
    bake.failedWrites += buildLeafLightmaps(
        node.polygonCount(), node.polygons.data(), node.lightmaps.get(), bake.staticLights,
        STATIC_LIGHT_COUNT, bake.lightmapCounter, bake.imageDirectory.c_str());
}

bool loadNode(BspNode& node, MessageBoxes& messages) {
    if (!node.isLeaf) {
        bool loaded = true;
        if (node.front) {
            loaded = loadNode(*node.front, messages) && loaded;
        }
        if (node.back) {
            loaded = loadNode(*node.back, messages) && loaded;
        }
        return loaded;
    }
    if (!node.lightmaps) {
        return true;
    }
    bool loaded = true;
    for (int i = 0; i < node.polygonCount(); ++i) {
        Lightmap& lightmap = node.lightmaps[i];
        if (!loadTexture(lightmap, LIGHTMAP_TEXTURE_PARAMETERS, messages)) {
            lightmap.glName = 0;
            loaded = false;
        }
    }
    return loaded;
}

} // namespace

// ---- The bake ----

void freeLightmaps(Lightmap* lightmaps) {
    delete[] lightmaps;
}

void setupStaticLights(StaticLight* staticLights) {
    std::copy(LEVEL_STATIC_LIGHTS, LEVEL_STATIC_LIGHTS + STATIC_LIGHT_COUNT, staticLights);
}

int buildLeafLightmaps(int count, const Polygon* polygons, Lightmap* lightmaps,
                       const StaticLight* staticLights, int lightCount, int& lightmapCounter,
                       const char* imageDirectory) {
    std::uint8_t image[LIGHTMAP_BYTES];
    int failedWrites = 0;
    for (int i = 0; i < count; ++i) {
        Lightmap& lightmap = lightmaps[i];
        bakeImage(polygons[i], lightmap, staticLights, lightCount, image);
        lightmap.pixels = nullptr;
        lightmap.bitsPerPixel = 32;
        lightmap.width = LIGHTMAP_SIZE;
        lightmap.height = LIGHTMAP_SIZE;
        lightmap.glName = 0;

        const std::string fileName = (std::filesystem::path(imageDirectory) /
                                      ("lm" + std::to_string(lightmapCounter) + ".tga"))
                                         .string();
        ++lightmapCounter;
        // A name too long for the record could be neither written nor read back.
        if (fileName.size() >= sizeof lightmap.fileName) {
            lightmap.fileName[0] = '\0';
            ++failedWrites;
            continue;
        }
        std::copy(fileName.begin(), fileName.end(), lightmap.fileName);
        lightmap.fileName[fileName.size()] = '\0';
        if (!writeTGA(lightmap.fileName, LIGHTMAP_SIZE, LIGHTMAP_SIZE, 32, image)) {
            removeLeftover(lightmap.fileName);
            ++failedWrites;
        }
    }
    return failedWrites;
}

int buildLightmaps(BspNode& root, LightmapState& state, const char* startDirectory) {
    Bake bake{state.staticLights, state.lightmapCounter, imageDirectoryOf(startDirectory)};
    // Without the folder every file would fail, and each would be reported when it is read back.
    std::error_code error;
    std::filesystem::create_directories(bake.imageDirectory, error);
    bakeNode(root, bake);
    return bake.failedWrites;
}

bool loadLightmaps(BspNode& root, MessageBoxes& messages) {
    return loadNode(root, messages);
}

void releaseLeafLightmaps(BspNode& root) {
    if (!root.isLeaf) {
        if (root.front) {
            releaseLeafLightmaps(*root.front);
        }
        if (root.back) {
            releaseLeafLightmaps(*root.back);
        }
        return;
    }
    root.lightmaps.reset();
}
