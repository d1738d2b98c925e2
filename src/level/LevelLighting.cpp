#include "level/LevelLighting.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A lumel samples the face this far inside its edges and this far in front of it (map units):
// a lumel on the edge where a wall stands would otherwise look out of the wall.
constexpr double EDGE_INSET = 1.0;
constexpr double SURFACE_OFFSET = 1.0;
// Passes that push a lumel's sample inside the face's edges before the face's middle is taken.
constexpr int INSET_PASSES = 4;
// The share of a light's value that depends on the angle it strikes at: (1 − w) + w · cos.
constexpr double ANGLE_WEIGHT = 0.5;
// A light reaches as far as its value is at least this.
constexpr double LIGHT_CUTOFF = 1.0;
// The scaled distance at which the inverse falloffs start to fall (and at which the one from
// the light has fallen to a quarter).
constexpr double FALLOFF_DISTANCE = 128.0;
// Texels of copied edge around each face's grid, so that filtering never reaches a neighbour.
constexpr int BORDER = 1;
constexpr double LUMEL_CEILING = 255.0;
// A grid edge this close to a whole number of lumels is taken as that number.
constexpr double GRID_SNAP = 1e-6;

// ---- Lights ----

double lightValue(const LevelLight& light, double distance) {
    const double scaled = distance * light.wait;
    // Up to FALLOFF_DISTANCE the inverse falloffs give the light's value.
    const double ratio = scaled > FALLOFF_DISTANCE ? FALLOFF_DISTANCE / scaled : 1.0;
    switch (light.falloff) {
    case LightFalloff::Linear:
        return std::copysign(std::fmax(0.0, std::fabs(light.intensity) - scaled), light.intensity);
    case LightFalloff::Inverse:
        return light.intensity * ratio;
    case LightFalloff::InverseSquare:
        return light.intensity * ratio * ratio;
    case LightFalloff::InverseSquareFromLight: {
        const double near = FALLOFF_DISTANCE / (FALLOFF_DISTANCE + scaled);
        return light.intensity * near * near;
    }
    case LightFalloff::None:
        break;
    }
    return light.intensity;
}

// How far the light's value stays at LIGHT_CUTOFF or more: 0 for a light too weak to show.
double lightReach(const LevelLight& light) {
    const double ratio = std::fabs(light.intensity) / LIGHT_CUTOFF;
    if (ratio <= 1.0) {
        return 0.0;
    }
    switch (light.falloff) {
    case LightFalloff::Linear:
        return (std::fabs(light.intensity) - LIGHT_CUTOFF) / light.wait;
    case LightFalloff::Inverse:
        return FALLOFF_DISTANCE * ratio / light.wait;
    case LightFalloff::InverseSquare:
        return FALLOFF_DISTANCE * std::sqrt(ratio) / light.wait;
    case LightFalloff::InverseSquareFromLight:
        return FALLOFF_DISTANCE * (std::sqrt(ratio) - 1.0) / light.wait;
    case LightFalloff::None:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

// Whether the segment from a to b crosses no solid leaf below child, nor one inside a detail
// brush.
bool clearPath(const CompiledLevel& level, int child, Vector3d a, const Vector3d& b) {
    while (child >= 0) {
        const CompiledNode& node = level.nodes[child];
        const LevelPlane& plane = level.planes[node.plane];
        const double da = planeDistance(plane, a);
        const double db = planeDistance(plane, b);
        // Each end lies where a search for its leaf goes, but an end within ON_EPSILON of the
        // plane goes with the other one: a light on a surface, or a ray along it, is not cut
        // off by the solid behind it.
        const bool aOn = std::fabs(da) <= ON_EPSILON;
        const bool bOn = std::fabs(db) <= ON_EPSILON;
        const int near = aOn ? pointChild(plane, bOn ? a : b) : pointChild(plane, a);
        const int far = bOn ? near : pointChild(plane, b);
        if (near == far) {
            child = node.children[near];
            continue;
        }
        const Vector3d middle = a + (b - a) * (da / (da - db));
        if (!clearPath(level, node.children[near], a, middle)) {
            return false;
        }
        a = middle;
        child = node.children[near ^ 1];
    }
    const CompiledLeaf& leaf = level.leaves[-1 - child];
    return !leaf.solid && !leaf.detail;
}

double boxDistance(const Bounds& box, const Vector3d& p) {
    const auto gap = [](double value, double low, double high) {
        return value < low ? low - value : (value > high ? value - high : 0.0);
    };
    const Vector3d d{gap(p.x, box.mins.x, box.maxs.x), gap(p.y, box.mins.y, box.maxs.y),
                     gap(p.z, box.mins.z, box.maxs.z)};
    return length(d);
}

// ---- A face's grid ----

// A face's edges on its plane, for keeping samples inside: inward unit normal (nu, nv) and the
// offset, so that nu · a + nv · b − offset is the distance inside the edge.
struct FaceEdge {
    double nu;
    double nv;
    double offset;
};

struct FaceGrid {
    const CompiledFace* face = nullptr;
    int leaf = 0;
    int index = 0;
    FaceLightmap lightmap;
    std::vector<FaceEdge> edges;
    // The face's middle in grid coordinates (map units from the origin along u and v).
    double middleA = 0.0;
    double middleB = 0.0;
};

// The grid of lumels on the face's plane along the two axes the normal is farthest from,
// aligned with the whole plane so that neighbouring faces on it share their lumel positions.
FaceGrid layOut(const CompiledLevel& level, int leaf, int index) {
    FaceGrid grid;
    grid.face = &level.leaves[leaf].faces[index];
    grid.leaf = leaf;
    grid.index = index;
    const LevelPlane& plane = level.planes[grid.face->plane];
    const Vector3d& n = plane.normal;
    const double ax = std::fabs(n.x);
    const double ay = std::fabs(n.y);
    const double az = std::fabs(n.z);
    const Vector3d first = ax >= ay && ax >= az ? Vector3d{0, 1, 0} : Vector3d{1, 0, 0};
    FaceLightmap& lightmap = grid.lightmap;
    lightmap.u = normalized(first - n * dot(first, n));
    lightmap.v = cross(n, lightmap.u);

    double uMin = std::numeric_limits<double>::infinity();
    double uMax = -uMin;
    double vMin = uMin;
    double vMax = -uMin;
    for (const Vector3d& p : grid.face->winding.points) {
        uMin = std::fmin(uMin, dot(p, lightmap.u));
        uMax = std::fmax(uMax, dot(p, lightmap.u));
        vMin = std::fmin(vMin, dot(p, lightmap.v));
        vMax = std::fmax(vMax, dot(p, lightmap.v));
    }
    double spacing = LUMEL_SPACING;
    double i0 = 0.0;
    double j0 = 0.0;
    while (true) {
        i0 = std::floor(uMin / spacing + GRID_SNAP);
        j0 = std::floor(vMin / spacing + GRID_SNAP);
        const double i1 = std::ceil(uMax / spacing - GRID_SNAP);
        const double j1 = std::ceil(vMax / spacing - GRID_SNAP);
        const double room = LIGHTMAP_PAGE_SIZE - 2 * BORDER;
        if (i1 - i0 + 1 <= room && j1 - j0 + 1 <= room) {
            lightmap.width = static_cast<int>(std::fmax(1.0, i1 - i0 + 1));
            lightmap.height = static_cast<int>(std::fmax(1.0, j1 - j0 + 1));
            break;
        }
        spacing *= 2.0;
    }
    lightmap.spacing = spacing;
    lightmap.origin =
        n * plane.distance + lightmap.u * (i0 * spacing) + lightmap.v * (j0 * spacing);

    const std::vector<Vector3d>& points = grid.face->winding.points;
    const size_t count = points.size();
    for (size_t k = 0; k < count; ++k) {
        const Vector3d from = points[k] - lightmap.origin;
        const Vector3d to = points[(k + 1) % count] - lightmap.origin;
        const double fa = dot(from, lightmap.u);
        const double fb = dot(from, lightmap.v);
        const double ea = dot(to, lightmap.u) - fa;
        const double eb = dot(to, lightmap.v) - fb;
        const double edgeLength = std::hypot(ea, eb);
        if (edgeLength == 0.0) {
            continue;
        }
        // Counter-clockwise seen from the front, and u × v is the normal: inside is on the left.
        const double nu = -eb / edgeLength;
        const double nv = ea / edgeLength;
        grid.edges.push_back({nu, nv, nu * fa + nv * fb});
        grid.middleA += fa;
        grid.middleB += fb;
    }
    grid.middleA /= static_cast<double>(count);
    grid.middleB /= static_cast<double>(count);
    return grid;
}

// The lumel's sample point on the face, in grid coordinates: the lumel itself when it lies
// EDGE_INSET inside every edge, else pushed in; the face's middle for a face too thin for that.
void sampleInside(const FaceGrid& grid, double& a, double& b) {
    for (int pass = 0; pass < INSET_PASSES; ++pass) {
        bool moved = false;
        for (const FaceEdge& edge : grid.edges) {
            const double inside = edge.nu * a + edge.nv * b - edge.offset;
            if (inside < EDGE_INSET) {
                a += edge.nu * (EDGE_INSET - inside);
                b += edge.nv * (EDGE_INSET - inside);
                moved = true;
            }
        }
        if (!moved) {
            return;
        }
    }
    for (const FaceEdge& edge : grid.edges) {
        if (edge.nu * a + edge.nv * b - edge.offset < 0.0) {
            a = grid.middleA;
            b = grid.middleB;
            return;
        }
    }
}

std::uint8_t lumelByte(double value, double minimum) {
    return static_cast<std::uint8_t>(
        std::lround(std::clamp(std::fmax(value, minimum), 0.0, LUMEL_CEILING)));
}

void bakeFace(const CompiledLevel& level, const FaceGrid& grid, const std::vector<double>& reach,
              LightmapPage& page) {
    const FaceLightmap& lightmap = grid.lightmap;
    const LevelPlane& plane = level.planes[grid.face->plane];
    const Vector3d& n = plane.normal;
    const Bounds bounds = grid.face->winding.bounds();
    std::vector<const LevelLight*> lights;
    for (size_t l = 0; l < level.lights.size(); ++l) {
        const LevelLight& light = level.lights[l];
        // A light behind the face or in its plane gives it nothing.
        if (reach[l] > 0.0 && planeDistance(plane, light.position) > ON_EPSILON &&
            boxDistance(bounds, light.position) < reach[l]) {
            lights.push_back(&light);
        }
    }
    const auto texel = [&](int x, int y) {
        return &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
    };
    for (int j = 0; j < lightmap.height; ++j) {
        for (int i = 0; i < lightmap.width; ++i) {
            double a = i * lightmap.spacing;
            double b = j * lightmap.spacing;
            sampleInside(grid, a, b);
            const Vector3d sample =
                lightmap.origin + lightmap.u * a + lightmap.v * b + n * SURFACE_OFFSET;
            Vector3d sum;
            for (const LevelLight* light : lights) {
                const Vector3d toLight = light->position - sample;
                const double distance = length(toLight);
                const double cosine = distance > 0.0 ? dot(n, toLight) / distance : 1.0;
                if (cosine <= 0.0) {
                    continue;
                }
                const double value = lightValue(*light, distance);
                if (value == 0.0 || !clearPath(level, level.root, sample, light->position)) {
                    continue;
                }
                sum += light->colour * (value * ((1.0 - ANGLE_WEIGHT) + ANGLE_WEIGHT * cosine));
            }
            std::uint8_t* rgb = texel(lightmap.x + i, lightmap.y + j);
            rgb[0] = lumelByte(sum.x, level.minimumLight);
            rgb[1] = lumelByte(sum.y, level.minimumLight);
            rgb[2] = lumelByte(sum.z, level.minimumLight);
        }
    }
    // The border repeats the grid's edge, corners included.
    const int x0 = lightmap.x;
    const int y0 = lightmap.y;
    const int x1 = lightmap.x + lightmap.width - 1;
    const int y1 = lightmap.y + lightmap.height - 1;
    for (int y = y0 - BORDER; y <= y1 + BORDER; ++y) {
        for (int x = x0 - BORDER; x <= x1 + BORDER; ++x) {
            if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
                continue;
            }
            const std::uint8_t* from = texel(std::clamp(x, x0, x1), std::clamp(y, y0, y1));
            std::copy(from, from + 3, texel(x, y));
        }
    }
}

// ---- Pages ----

int powerOfTwoAtLeast(int value) {
    int size = 1;
    while (size < value) {
        size *= 2;
    }
    return size;
}

// Shelves of grids, tallest first, left to right and bottom to top, page after page.
void pack(std::vector<FaceGrid>& grids, std::vector<LightmapPage>& pages) {
    if (grids.empty()) {
        return;
    }
    std::stable_sort(grids.begin(), grids.end(), [](const FaceGrid& p, const FaceGrid& q) {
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
    for (FaceGrid& grid : grids) {
        const int w = grid.lightmap.width + 2 * BORDER;
        const int h = grid.lightmap.height + 2 * BORDER;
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
            usedWidth = 0;
        }
        grid.lightmap.page = page;
        grid.lightmap.x = x + BORDER;
        grid.lightmap.y = y + BORDER;
        x += w;
        shelf = std::max(shelf, h);
        usedWidth = std::max(usedWidth, x);
    }
    pages.resize(static_cast<size_t>(page) + 1);
    for (LightmapPage& p : pages) {
        p.width = LIGHTMAP_PAGE_SIZE;
        p.height = LIGHTMAP_PAGE_SIZE;
    }
    pages.back().width = powerOfTwoAtLeast(usedWidth);
    pages.back().height = powerOfTwoAtLeast(y + shelf);
    for (LightmapPage& p : pages) {
        p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    }
}

} // namespace

void bakeLevelLights(const CompiledLevel& level, LevelLightmaps& out) {
    out.pages.clear();
    out.faces.assign(level.leaves.size(), {});
    out.lumels = 0;
    std::vector<FaceGrid> grids;
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        const std::vector<CompiledFace>& faces = level.leaves[l].faces;
        out.faces[l].resize(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            if (!faces[f].winding.empty() && !isUnlit(level.surfaces[faces[f].texture].kind)) {
                grids.push_back({&faces[f], static_cast<int>(l), static_cast<int>(f), {}, {}});
            }
        }
    }
    parallelFor(static_cast<int>(grids.size()),
                [&](int g) { grids[g] = layOut(level, grids[g].leaf, grids[g].index); });
    pack(grids, out.pages);

    std::vector<double> reach;
    for (const LevelLight& light : level.lights) {
        reach.push_back(lightReach(light));
    }
    // Tallest first: the interleaved slices get even shares of the work.
    parallelFor(static_cast<int>(grids.size()), [&](int g) {
        bakeFace(level, grids[g], reach, out.pages[grids[g].lightmap.page]);
    });
    for (const FaceGrid& grid : grids) {
        out.faces[grid.leaf][grid.index] = grid.lightmap;
        out.lumels += static_cast<long long>(grid.lightmap.width) * grid.lightmap.height;
    }
}

void lightmapCoordinates(const LevelLightmaps& lightmaps, const FaceLightmap& face,
                         const Vector3d& point, float& s, float& t) {
    const LightmapPage& page = lightmaps.pages[face.page];
    const Vector3d offset = point - face.origin;
    // Texel centres lie half a texel in.
    s = static_cast<float>((face.x + dot(offset, face.u) / face.spacing + 0.5) / page.width);
    t = static_cast<float>((face.y + dot(offset, face.v) / face.spacing + 0.5) / page.height);
}

std::vector<std::vector<PolygonLightmap>>
polygonLightmaps(const CompiledLevel& level, const MapWorld& map, const LevelLightmaps& lightmaps) {
    std::vector<std::vector<PolygonLightmap>> result(map.polygonSources.size());
    for (size_t l = 0; l < map.polygonSources.size(); ++l) {
        for (const PolygonSource& source : map.polygonSources[l]) {
            PolygonLightmap& polygon = result[l].emplace_back();
            const FaceLightmap& face = lightmaps.faces[l][source.face];
            if (face.page < 0) {
                continue;
            }
            polygon.page = face.page;
            const std::vector<Vector3d>& points = level.leaves[l].faces[source.face].winding.points;
            for (int k = 0; k < 3; ++k) {
                lightmapCoordinates(lightmaps, face, points[static_cast<size_t>(source.corners[k])],
                                    polygon.s[k], polygon.t[k]);
            }
        }
    }
    return result;
}
