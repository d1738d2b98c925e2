#include "level/bake/Dirt.h"

#include "level/bake/Rays.h"
#include "level/bake/SparseGrid.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Rays per sample: DIRT_RINGS rings around the normal of DIRT_RAYS / DIRT_RINGS each, the rings
// at equal steps of solid angle within the cone (ordered), or as many at random in it. The
// samples are every DIRT_STEP-th lumel of a face's sides and its last (SparseGrid): occlusion
// changes over more than a lumel, and the edges and corners, where it changes most, always
// sample.
constexpr int DIRT_RINGS = 4;
constexpr int DIRT_RAYS = 32;
constexpr int DIRT_STEP = 2;

bool wantsDirt(const LightKeys& keys) {
    const BakeSettings& settings = keys.settings;
    if (settings.dirt || settings.sunDirt || settings.skyDirt || settings.minimumDirt) {
        return true;
    }
    for (const PointLight& light : keys.points) {
        if (light.dirt) {
            return true;
        }
    }
    for (const SunLight& sun : keys.suns) {
        if (sun.dirt) {
            return true;
        }
    }
    return false;
}

// A well-mixed 64-bit number from a seed (splitmix64): the randomised rays of a lumel come from
// its face and its place, the same on every run and on every thread.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

double unitFrom(std::uint64_t& state) {
    state = mix(state);
    return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
}

// The rays about the +z axis of a lumel's frame: x and y across the surface, z the normal.
std::vector<Vector3d> orderedRays(double coneCosine) {
    std::vector<Vector3d> rays;
    const int perRing = DIRT_RAYS / DIRT_RINGS;
    for (int r = 0; r < DIRT_RINGS; ++r) {
        const double z = 1.0 - (r + 0.5) / DIRT_RINGS * (1.0 - coneCosine);
        const double across = std::sqrt(std::fmax(0.0, 1.0 - z * z));
        for (int a = 0; a < perRing; ++a) {
            // Each ring turned half a step from the one before.
            const double turn = 2.0 * std::numbers::pi * (a + 0.5 * (r % 2)) / perRing;
            rays.push_back({across * std::cos(turn), across * std::sin(turn), z});
        }
    }
    return rays;
}

void randomRays(std::uint64_t seed, double coneCosine, std::vector<Vector3d>& rays) {
    rays.clear();
    std::uint64_t state = seed;
    for (int k = 0; k < DIRT_RAYS; ++k) {
        const double z = 1.0 - unitFrom(state) * (1.0 - coneCosine);
        const double across = std::sqrt(std::fmax(0.0, 1.0 - z * z));
        const double turn = 2.0 * std::numbers::pi * unitFrom(state);
        rays.push_back({across * std::cos(turn), across * std::sin(turn), z});
    }
}

// The corners of the box of the half ball of the radius on the normal's side of the point: along
// an axis the normal leans towards, the ball reaches back only as far as the rim of the half ball.
void hemisphereBox(const Vector3d& point, const Vector3d& normal, double radius,
                   std::vector<Vector3d>& corners) {
    const auto back = [](double n) {
        return n > 0.0 ? std::sqrt(std::fmax(0.0, 1.0 - n * n)) : 1.0;
    };
    const Vector3d low{point.x - radius * back(normal.x), point.y - radius * back(normal.y),
                       point.z - radius * back(normal.z)};
    const Vector3d high{point.x + radius * back(-normal.x), point.y + radius * back(-normal.y),
                        point.z + radius * back(-normal.z)};
    corners.clear();
    for (int c = 0; c < 8; ++c) {
        corners.push_back({c & 1 ? high.x : low.x, c & 2 ? high.y : low.y, c & 4 ? high.z : low.z});
    }
}

} // namespace

void computeDirt(const BakeScene& scene, const LightKeys& keys,
                 const std::vector<FaceSamples>& faces, DirtMap& dirt) {
    dirt.occlusion.clear();
    if (!wantsDirt(keys)) {
        return;
    }
    const BakeSettings& settings = keys.settings;
    const double depth = std::fmax(settings.dirtDepth, ON_EPSILON);
    const double angle = std::clamp(settings.dirtAngle, 1.0, 90.0) * std::numbers::pi / 180.0;
    const double coneCosine = std::cos(angle);
    const std::vector<Vector3d> ordered = orderedRays(coneCosine);
    const RayTree tree(scene);
    dirt.occlusion.resize(faces.size());
    forEachFace(static_cast<int>(faces.size()), [&](int f) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        std::vector<float>& occlusion = dirt.occlusion[static_cast<size_t>(f)];
        occlusion.assign(face.points.size(), 0.0f);
        const size_t entity = static_cast<size_t>(face.face->entity);
        if (entity < keys.entities.size() && keys.entities[entity].noDirt) {
            return;
        }
        RayTree::Stack stack = tree.makeStack();
        const SparseGrid sparse(face.lightmap, DIRT_STEP);
        std::vector<Vector3d> gathered(sparse.size());
        std::vector<Vector3d> random;
        std::vector<Vector3d> corners;
        for (size_t g = 0; g < sparse.size(); ++g) {
            const size_t k = sparse.lumel(g);
            const Vector3d& point = face.points[k];
            const Vector3d& normal = face.normalAt(k);
            hemisphereBox(point, normal, depth, corners);
            const int start = hullNode(scene, corners);
            Vector3d first;
            Vector3d second;
            perpendiculars(normal, first, second);
            if (settings.dirtMode == 1) {
                randomRays(mix(static_cast<std::uint64_t>(f) << 32 | k), coneCosine, random);
            }
            const std::vector<Vector3d>& rays = settings.dirtMode == 1 ? random : ordered;
            double hidden = 0.0;
            for (const Vector3d& ray : rays) {
                const Vector3d direction = first * ray.x + second * ray.y + normal * ray.z;
                const RayHit hit = tree.cast(point, direction, depth, stack, start);
                // Sky is open: only surfaces close by shade the lumel.
                if (hit.end == RayEnd::Solid) {
                    hidden += 1.0 - hit.distance / depth;
                }
            }
            gathered[g].x = hidden / static_cast<double>(rays.size());
        }
        std::vector<Vector3d> spread(face.points.size());
        sparse.spread(gathered, spread);
        for (size_t k = 0; k < spread.size(); ++k) {
            occlusion[k] = static_cast<float>(spread[k].x);
        }
    });
}
