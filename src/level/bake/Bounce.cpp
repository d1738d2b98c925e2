#include "level/bake/Bounce.h"

#include "level/bake/Bake.h"
#include "level/bake/PointLights.h"
#include "level/bake/Rays.h"
#include "level/bake/SparseGrid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Bounces past this many add next to nothing and would only cost time.
constexpr int MAX_BOUNCES = 8;
// A face gathers at every BOUNCE_STEP-th lumel along each side (and its last), and its other
// lumels take the gathered light of those around them: bounced light changes slowly across a
// surface.
constexpr int BOUNCE_STEP = 4;
// Rays each gathering lumel casts over its hemisphere, more of them where the cosine is
// larger, and how far they look (map units).
constexpr int BOUNCE_RAYS = 32;
constexpr double BOUNCE_DISTANCE = 2048.0;

// The rays in the frame of the surface (z the normal), spread over the disc evenly and lifted
// onto the hemisphere: each stands for an equal share of the light a diffuse surface receives.
std::vector<Vector3d> gatherRays() {
    std::vector<Vector3d> rays;
    for (int k = 0; k < BOUNCE_RAYS; ++k) {
        double x = 0.0;
        double y = 0.0;
        evenDiscPoint(k, BOUNCE_RAYS, x, y);
        rays.push_back({x, y, std::sqrt(std::fmax(0.0, 1.0 - x * x - y * y))});
    }
    return rays;
}

// The lumel of the face nearest the point on it.
size_t lumelAt(const FaceSamples& face, const Vector3d& point) {
    const FaceLightmap& grid = face.lightmap;
    const Vector3d offset = point - grid.origin;
    const double i = std::clamp(std::round(dot(offset, grid.u) / grid.spacing), 0.0,
                                static_cast<double>(grid.width - 1));
    const double j = std::clamp(std::round(dot(offset, grid.v) / grid.spacing), 0.0,
                                static_cast<double>(grid.height - 1));
    return static_cast<size_t>(j) * static_cast<size_t>(grid.width) + static_cast<size_t>(i);
}

// What light each lumel sends on: its steady direct light, less the share of the lights whose
// own "_bouncescale" holds some back.
std::vector<std::vector<Vector3d>> bouncingLight(const BakeScene& scene, const LightKeys& keys,
                                                 const std::vector<PointLight>& lights,
                                                 const std::vector<FaceSamples>& faces,
                                                 const DirtMap& dirt,
                                                 const std::vector<FaceLight>& light) {
    std::vector<std::vector<Vector3d>> source(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        source[f] = light[f].steady.colour;
    }
    std::map<double, std::vector<PointLight>> held;
    for (const PointLight& point : lights) {
        if (point.bounceScale != 1.0 && point.style == 0) {
            held[point.bounceScale].push_back(point);
        }
    }
    for (const auto& [scale, group] : held) {
        std::vector<FaceLight> own(faces.size());
        for (size_t f = 0; f < faces.size(); ++f) {
            own[f].steady.colour.assign(faces[f].points.size(), Vector3d{});
        }
        addPointLights(scene, keys, group, faces, dirt, own);
        for (size_t f = 0; f < faces.size(); ++f) {
            for (size_t k = 0; k < source[f].size(); ++k) {
                source[f][k] =
                    source[f][k] - own[f].steady.colour[k] * (1.0 - std::fmax(0.0, scale));
            }
        }
    }
    return source;
}

} // namespace

void addBounce(const BakeScene& scene, const LightKeys& keys, const BakeInputs& inputs,
               const std::vector<PointLight>& lights, const std::vector<FaceSamples>& faces,
               const DirtMap& dirt, std::vector<FaceLight>& light) {
    const BakeSettings& settings = keys.settings;
    const int bounces = std::min(settings.bounces, MAX_BOUNCES);
    if (bounces <= 0 || faces.empty()) {
        return;
    }
    const CompiledLevel& level = *scene.level;
    // The face of each leaf's face among the lit ones, for what a ray meets.
    std::vector<std::vector<int>> litFace(level.leaves.size());
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        litFace[l].assign(level.leaves[l].faces.size(), -1);
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        litFace[static_cast<size_t>(faces[f].leaf)][static_cast<size_t>(faces[f].index)] =
            static_cast<int>(f);
    }
    // What a surface gives back of the light it receives: as much as its texture is bright,
    // grey or in the texture's colour as the colour scale says.
    const Vector3d white{1, 1, 1};
    std::vector<Vector3d> tint(level.textures.size(), white);
    const double colourScale = std::clamp(settings.bounceColourScale, 0.0, 1.0);
    for (size_t t = 0; t < tint.size() && t < inputs.surfaceColours.size(); ++t) {
        const Vector3d& colour = inputs.surfaceColours[t];
        const double grey = (colour.x + colour.y + colour.z) / 3.0;
        tint[t] = white * (grey * (1.0 - colourScale)) + colour * colourScale;
    }
    std::vector<std::vector<Vector3d>> source =
        bouncingLight(scene, keys, lights, faces, dirt, light);
    for (size_t f = 0; f < faces.size(); ++f) {
        const Vector3d surface = tint[static_cast<size_t>(faces[f].face->texture)];
        for (Vector3d& value : source[f]) {
            value = Vector3d{value.x * surface.x, value.y * surface.y, value.z * surface.z};
        }
    }

    const RayTree tree(scene);
    const std::vector<Vector3d> rays = gatherRays();
    std::vector<std::vector<Vector3d>> gathered(faces.size());
    for (int pass = 0; pass < bounces; ++pass) {
        forEachFace(static_cast<int>(faces.size()), [&](int f) {
            const FaceSamples& face = faces[static_cast<size_t>(f)];
            const SparseGrid sparse(face.lightmap, BOUNCE_STEP);
            RayTree::Stack stack = tree.makeStack();
            std::vector<Vector3d> coarse(sparse.size());
            for (size_t g = 0; g < sparse.size(); ++g) {
                const size_t k = sparse.lumel(g);
                const Vector3d& normal = face.normalAt(k);
                Vector3d first;
                Vector3d second;
                perpendiculars(normal, first, second);
                Vector3d sum;
                for (const Vector3d& ray : rays) {
                    const Vector3d direction = first * ray.x + second * ray.y + normal * ray.z;
                    const RayHit hit = tree.cast(face.points[k], direction, BOUNCE_DISTANCE, stack);
                    if (hit.end != RayEnd::Solid || hit.leaf < 0) {
                        continue;
                    }
                    const Vector3d at = face.points[k] + direction * hit.distance;
                    const int met = tree.faceAt(hit.leaf, at);
                    const int lit =
                        met < 0 ? -1
                                : litFace[static_cast<size_t>(hit.leaf)][static_cast<size_t>(met)];
                    if (lit < 0) {
                        continue;
                    }
                    sum += source[static_cast<size_t>(lit)]
                                 [lumelAt(faces[static_cast<size_t>(lit)], at)];
                }
                coarse[g] = sum * (settings.bounceScale / BOUNCE_RAYS);
            }
            std::vector<Vector3d>& fine = gathered[static_cast<size_t>(f)];
            fine.resize(face.points.size());
            sparse.spread(coarse, fine);
        });
        for (size_t f = 0; f < faces.size(); ++f) {
            const Vector3d surface = tint[static_cast<size_t>(faces[f].face->texture)];
            for (size_t k = 0; k < gathered[f].size(); ++k) {
                light[f].steady.colour[k] += gathered[f][k];
                // The next bounce sends on what this one brought.
                const Vector3d& g = gathered[f][k];
                source[f][k] = Vector3d{g.x * surface.x, g.y * surface.y, g.z * surface.z};
            }
        }
    }
}
