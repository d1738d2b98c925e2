#include "level/bake/PointLights.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numbers>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace {

// A light reaches as far as its value is at least this.
constexpr double LIGHT_CUTOFF = 1.0;
// The scaled distance at which the inverse falloffs start to fall (and at which the one from
// the light has fallen to a quarter).
constexpr double FALLOFF_DISTANCE = 128.0;
// "_range"'s default: the value at which lights give what they say.
constexpr double NEUTRAL_RANGE = 0.5;
// The lights are filed by the cubes of this size (map units) that their reach touches, so that a
// face looks only at the lights of the cubes it touches; a light that reaches farther than
// FAR_REACH is looked at by every face instead.
constexpr double LIGHT_CELL = 256.0;
constexpr double FAR_REACH = 2048.0;
// A face that spans more cubes than this along an axis looks at every light.
constexpr long long MOST_FACE_CELLS = 64;
// A face wider than this many SURFACE_LIGHT_SPACING squares along an axis gets its copies
// twice, four times… farther apart: a face as large as a level may be would otherwise get
// millions.
constexpr double MOST_SURFACE_SQUARES = 64.0;
// A surface-light copy stands for this little of a face at the least (square map units): the
// slivers a cut leaves at a square's edge would otherwise each get a copy.
constexpr double SMALLEST_SURFACE_PIECE = 1.0;

// ---- The lights ----

// A light as the bake casts it: its reach and its cone's cosines worked out once.
struct CastLight {
    const PointLight* light = nullptr;
    double reach = 0.0;
    double outerCos = -1.0;
    double innerCos = -1.0;
};

double lightValue(const PointLight& light, double distance, const BakeSettings& settings) {
    const double scaled = distance * light.wait * settings.distanceScale;
    // Up to FALLOFF_DISTANCE the inverse falloffs give the light's value.
    const double ratio = scaled > FALLOFF_DISTANCE ? FALLOFF_DISTANCE / scaled : 1.0;
    switch (light.falloff) {
    case LightFalloff::Linear:
        if (light.falloffDistance > 0.0) {
            return light.intensity *
                   std::fmax(0.0, 1.0 - distance * settings.distanceScale / light.falloffDistance);
        }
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
    case LightFalloff::LocalMinimum:
        break;
    }
    return light.intensity;
}

// How far the light's value stays at LIGHT_CUTOFF or more: 0 for a light too weak to show.
double lightReach(const PointLight& light, const BakeSettings& settings) {
    const double ratio = std::fabs(light.intensity) / LIGHT_CUTOFF;
    if (ratio <= 1.0) {
        return 0.0;
    }
    const double scale = light.wait * settings.distanceScale;
    switch (light.falloff) {
    case LightFalloff::Linear:
        if (light.falloffDistance > 0.0) {
            return light.falloffDistance * (1.0 - 1.0 / ratio) / settings.distanceScale;
        }
        return (std::fabs(light.intensity) - LIGHT_CUTOFF) / scale;
    case LightFalloff::Inverse:
        return FALLOFF_DISTANCE * ratio / scale;
    case LightFalloff::InverseSquare:
        return FALLOFF_DISTANCE * std::sqrt(ratio) / scale;
    case LightFalloff::InverseSquareFromLight:
        return FALLOFF_DISTANCE * (std::sqrt(ratio) - 1.0) / scale;
    case LightFalloff::None:
    case LightFalloff::LocalMinimum:
        break;
    }
    return std::numeric_limits<double>::infinity();
}

double halfAngleCos(double degrees) {
    return std::cos(degrees * 0.5 * std::numbers::pi / 180.0);
}

struct CellRange {
    long long low[3];
    long long high[3];
};

CellRange cellsOf(const Vector3d& mins, const Vector3d& maxs) {
    CellRange range{};
    for (int axis = 0; axis < 3; ++axis) {
        range.low[axis] = static_cast<long long>(std::floor(mins[axis] / LIGHT_CELL));
        range.high[axis] = static_cast<long long>(std::floor(maxs[axis] / LIGHT_CELL));
    }
    return range;
}

// Cell coordinates stay within ±2^20: the level lies within ±MAP_NUMBER_LIMIT.
long long cellKey(long long x, long long y, long long z) {
    constexpr long long BIAS = 1LL << 20;
    return ((x + BIAS) << 42) | ((y + BIAS) << 21) | (z + BIAS);
}

// The lights as the bake casts them, filed by cell.
struct LightSet {
    std::vector<CastLight> lights;
    std::unordered_map<long long, std::vector<int>> cells;
    std::vector<int> far;
};

LightSet castLights(const std::vector<PointLight>& lights, const BakeSettings& settings) {
    LightSet set;
    for (const PointLight& light : lights) {
        CastLight& c = set.lights.emplace_back();
        c.light = &light;
        c.reach = lightReach(light, settings);
        if (light.spot) {
            c.outerCos = halfAngleCos(light.coneAngle);
            c.innerCos = halfAngleCos(light.softAngle);
        }
    }
    for (size_t i = 0; i < set.lights.size(); ++i) {
        const CastLight& c = set.lights[i];
        if (c.reach <= 0.0) {
            continue;
        }
        if (c.reach > FAR_REACH) {
            set.far.push_back(static_cast<int>(i));
            continue;
        }
        const Vector3d reach{c.reach, c.reach, c.reach};
        const CellRange range = cellsOf(c.light->position - reach, c.light->position + reach);
        for (long long x = range.low[0]; x <= range.high[0]; ++x) {
            for (long long y = range.low[1]; y <= range.high[1]; ++y) {
                for (long long z = range.low[2]; z <= range.high[2]; ++z) {
                    set.cells[cellKey(x, y, z)].push_back(static_cast<int>(i));
                }
            }
        }
    }
    return set;
}

// The share of a spotlight's value at a point seen from the light along `out` (a unit vector):
// 1 inside the soft angle, falling to 0 at the cone's edge; a sharp edge without a soft angle.
double spotShare(const CastLight& c, const Vector3d& out) {
    if (!c.light->spot) {
        return 1.0;
    }
    const double along = dot(out, c.light->spotDirection);
    if (along < c.outerCos) {
        return 0.0;
    }
    if (c.light->softAngle <= 0.0 || along >= c.innerCos) {
        return 1.0;
    }
    return (along - c.outerCos) / (c.innerCos - c.outerCos);
}

double boxDistance(const Bounds& box, const Vector3d& p) {
    const auto gap = [](double value, double low, double high) {
        return value < low ? low - value : (value > high ? value - high : 0.0);
    };
    const Vector3d d{gap(p.x, box.mins.x, box.maxs.x), gap(p.y, box.mins.y, box.maxs.y),
                     gap(p.z, box.mins.z, box.maxs.z)};
    return length(d);
}

// The lights that may reach the face, in the order of the list: in front of its plane (a light
// behind it or in it gives it nothing) and near enough to its box.
std::vector<const CastLight*> lightsOf(const CompiledLevel& level, const FaceSamples& face,
                                       const LightSet& set, bool localMinimum) {
    const LevelPlane& plane = level.planes[face.face->plane];
    const Bounds& bounds = face.bounds;
    std::vector<int> candidates = set.far;
    const CellRange range = cellsOf(bounds.mins, bounds.maxs);
    const bool huge = range.high[0] - range.low[0] > MOST_FACE_CELLS ||
                      range.high[1] - range.low[1] > MOST_FACE_CELLS ||
                      range.high[2] - range.low[2] > MOST_FACE_CELLS;
    if (huge) {
        candidates.resize(set.lights.size());
        std::iota(candidates.begin(), candidates.end(), 0);
    }
    for (long long x = range.low[0]; x <= range.high[0] && !huge; ++x) {
        for (long long y = range.low[1]; y <= range.high[1]; ++y) {
            for (long long z = range.low[2]; z <= range.high[2]; ++z) {
                const auto cell = set.cells.find(cellKey(x, y, z));
                if (cell != set.cells.end()) {
                    candidates.insert(candidates.end(), cell->second.begin(), cell->second.end());
                }
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<const CastLight*> near;
    for (const int i : candidates) {
        const CastLight& c = set.lights[static_cast<size_t>(i)];
        if ((c.light->falloff == LightFalloff::LocalMinimum) == localMinimum && c.reach > 0.0 &&
            planeDistance(plane, c.light->position) > ON_EPSILON &&
            boxDistance(bounds, c.light->position) < c.reach) {
            near.push_back(&c);
        }
    }
    return near;
}

// ---- Deviance ----

// SplitMix64: the same numbers on every platform, unlike the standard distributions.
struct Spread {
    std::uint64_t state;

    double next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }

    // A point in the unit ball.
    Vector3d inBall() {
        while (true) {
            const Vector3d p{next() * 2.0 - 1.0, next() * 2.0 - 1.0, next() * 2.0 - 1.0};
            if (dot(p, p) <= 1.0) {
                return p;
            }
        }
    }
};

void addSpread(const PointLight& light, std::vector<PointLight>& out) {
    if (light.deviance <= 0.0 || light.samples <= 1) {
        out.push_back(light);
        return;
    }
    // Seeded by the entity, so that the spread does not change when other lights do.
    Spread spread{static_cast<std::uint64_t>(light.entity) * 0x2545F4914F6CDD1DULL + 1};
    PointLight sample = light;
    sample.intensity = light.intensity / light.samples;
    sample.deviance = 0.0;
    for (int s = 0; s < light.samples; ++s) {
        sample.position = light.position + spread.inBall() * light.deviance;
        out.push_back(sample);
    }
}

// ---- Surface lights ----

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// What the faces of one plane cover of one square of its grid.
struct Coverage {
    double area = 0.0;
    Vector3d weighted;
};

void addSurfaceCopies(const CompiledLevel& level, const SurfaceLightTemplate& surface,
                      std::vector<PointLight>& out) {
    const std::string name = lowerCase(surface.texture);
    std::vector<bool> matches(level.textures.size());
    for (size_t t = 0; t < level.textures.size(); ++t) {
        matches[t] =
            level.surfaces[t].kind != SurfaceKind::Sky && lowerCase(level.textures[t]) == name;
    }
    // By plane, spacing and square, in a fixed order.
    std::map<std::tuple<int, double, long long, long long>, Coverage> squares;
    for (const CompiledLeaf& leaf : level.leaves) {
        for (const CompiledFace& face : leaf.faces) {
            if (face.winding.empty() || !matches[static_cast<size_t>(face.texture)]) {
                continue;
            }
            const LevelPlane& plane = level.planes[face.plane];
            Vector3d u;
            Vector3d v;
            planeAxes(plane.normal, u, v);
            double uMin = std::numeric_limits<double>::infinity();
            double uMax = -uMin;
            double vMin = uMin;
            double vMax = -uMin;
            for (const Vector3d& p : face.winding.points) {
                uMin = std::fmin(uMin, dot(p, u));
                uMax = std::fmax(uMax, dot(p, u));
                vMin = std::fmin(vMin, dot(p, v));
                vMax = std::fmax(vMax, dot(p, v));
            }
            double spacing = SURFACE_LIGHT_SPACING;
            while (std::fmax(uMax - uMin, vMax - vMin) > MOST_SURFACE_SQUARES * spacing) {
                spacing *= 2.0;
            }
            const auto first = [spacing](double value) {
                return static_cast<long long>(std::floor(value / spacing));
            };
            for (long long i = first(uMin); i <= first(uMax); ++i) {
                for (long long j = first(vMin); j <= first(vMax); ++j) {
                    Winding piece = face.winding;
                    const double u0 = static_cast<double>(i) * spacing;
                    const double v0 = static_cast<double>(j) * spacing;
                    clipWinding(piece, {u, u0}, 0.0);
                    clipWinding(piece, {u * -1.0, -(u0 + spacing)}, 0.0);
                    clipWinding(piece, {v, v0}, 0.0);
                    clipWinding(piece, {v * -1.0, -(v0 + spacing)}, 0.0);
                    const double area = piece.empty() ? 0.0 : piece.area();
                    if (area <= 0.0) {
                        continue;
                    }
                    Coverage& covered = squares[{face.plane, spacing, i, j}];
                    covered.area += area;
                    covered.weighted += piece.centre() * area;
                }
            }
        }
    }
    for (const auto& [key, covered] : squares) {
        if (covered.area < SMALLEST_SURFACE_PIECE) {
            continue;
        }
        const Vector3d& normal = level.planes[std::get<0>(key)].normal;
        PointLight copy = surface.light;
        copy.position = covered.weighted * (1.0 / covered.area) + normal * surface.offset;
        if (surface.spotlight) {
            copy.spot = true;
            copy.spotDirection = normal;
        }
        out.push_back(copy);
    }
}

} // namespace

std::vector<PointLight> castPointLights(const CompiledLevel& level, const LightKeys& keys) {
    std::vector<PointLight> lights;
    for (const PointLight& light : keys.points) {
        addSpread(light, lights);
    }
    for (const SurfaceLightTemplate& surface : keys.surfaceLights) {
        addSurfaceCopies(level, surface, lights);
    }
    return lights;
}

void addPointLights(const BakeScene& scene, const LightKeys& keys,
                    const std::vector<PointLight>& lights, const std::vector<FaceSamples>& faces,
                    const DirtMap& dirt, std::vector<FaceLight>& light) {
    const BakeSettings& settings = keys.settings;
    const LightSet cast = castLights(lights, settings);
    const double range = settings.rangeScale / NEUTRAL_RANGE;
    parallelFor(static_cast<int>(faces.size()), [&](int f) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        const bool faceDirt = !entityLighting(keys, face.face->entity).noDirt;
        FaceLight& sum = light[static_cast<size_t>(f)];
        // The lumels' sample points lie within the hull of the face's corners moved as far off it.
        std::vector<Vector3d> hull;
        for (const Vector3d& corner : face.face->winding.points) {
            hull.push_back(corner + face.normal * SURFACE_OFFSET);
        }
        hull.emplace_back();
        for (const CastLight* c : lightsOf(*scene.level, face, cast, false)) {
            const PointLight& from = *c->light;
            LumelLight& into = sum.ofStyle(from.style, face.points.size());
            const bool lightDirt = faceDirt && from.dirt;
            hull.back() = from.position;
            const int below = hullNode(scene, hull);
            for (size_t k = 0; k < face.points.size(); ++k) {
                const Vector3d& sample = face.points[k];
                const Vector3d toLight = from.position - sample;
                const double distance = length(toLight);
                const double cosine =
                    distance > 0.0 ? dot(face.normalAt(k), toLight) / distance : 1.0;
                if (cosine <= 0.0) {
                    continue;
                }
                double value = lightValue(from, distance, settings);
                if (value == 0.0) {
                    continue;
                }
                if (from.spot) {
                    value *= spotShare(*c, toLight * (-1.0 / distance));
                    if (value == 0.0) {
                        continue;
                    }
                }
                if (!segmentOpenBelow(scene, below, sample, from.position)) {
                    continue;
                }
                if (lightDirt) {
                    value *=
                        dirtFactor(dirt, static_cast<size_t>(f), k, from.dirtScale, from.dirtGain);
                }
                into.colour[k] +=
                    from.colour *
                    (value * range * ((1.0 - from.angleScale) + from.angleScale * cosine));
            }
        }
    });
}

void applyLocalMinimumLights(const BakeScene& scene, const LightKeys& keys,
                             const std::vector<PointLight>& lights,
                             const std::vector<FaceSamples>& faces, std::vector<FaceLight>& light) {
    if (std::none_of(lights.begin(), lights.end(),
                     [](const PointLight& l) { return l.falloff == LightFalloff::LocalMinimum; })) {
        return;
    }
    const LightSet cast = castLights(lights, keys.settings);
    const double range = keys.settings.rangeScale / NEUTRAL_RANGE;
    parallelFor(static_cast<int>(faces.size()), [&](int f) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        std::vector<Vector3d>& colour = light[static_cast<size_t>(f)].steady.colour;
        for (const CastLight* c : lightsOf(*scene.level, face, cast, true)) {
            const PointLight& from = *c->light;
            for (size_t k = 0; k < face.points.size(); ++k) {
                const Vector3d toLight = from.position - face.points[k];
                const double distance = length(toLight);
                if (distance > 0.0 && dot(face.normalAt(k), toLight) <= 0.0) {
                    continue;
                }
                const double share =
                    distance > 0.0 ? spotShare(*c, toLight * (-1.0 / distance)) : 1.0;
                if (share == 0.0 || !segmentOpen(scene, face.points[k], from.position)) {
                    continue;
                }
                const Vector3d least = from.colour * (from.intensity * range * share);
                colour[k] = {std::fmax(colour[k].x, least.x), std::fmax(colour[k].y, least.y),
                             std::fmax(colour[k].z, least.z)};
            }
        }
    });
}
