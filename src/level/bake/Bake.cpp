/*
 * Bakes a compiled level's lighting by adding up each kind of light in floating point, then
 * raising dark lumels to their minimum. The passes share a list of lit faces, and a face's
 * position in it also picks its entry in the light and dirt arrays. Faces are therefore laid out
 * and packed before those arrays are filled, and their order must not change afterwards. Each pass
 * works on what the earlier ones left in the light array, and writing the lightmaps comes last.
 */
#include "level/bake/Bake.h"

#include "level/ThreadPool.h"
#include "level/bake/Bounce.h"
#include "level/bake/Dirt.h"
#include "level/bake/FaceSamples.h"
#include "level/bake/LightKeys.h"
#include "level/bake/LightSum.h"
#include "level/bake/Pack.h"
#include "level/bake/PointLights.h"
#include "level/bake/SkyLight.h"
#include "level/bake/Trace.h"

#include <algorithm>
#include <cmath>

namespace {

// Raises every lumel to the minimum light of its face: its entity's ("_minlight") or the
// worldspawn's, whichever is higher in each colour; dimmed by ambient occlusion when the
// worldspawn's "_minlight_dirt" asks for it.
void applyMinimumLight(const LightKeys& keys, const std::vector<FaceSamples>& faces,
                       const DirtMap& dirt, std::vector<FaceLight>& light) {
    const BakeSettings& settings = keys.settings;
    parallelFor(static_cast<int>(faces.size()), [&](int f) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        const EntityLighting& entity = entityLighting(keys, face.face->entity);
        // The two minimums combine per colour: (20, 20, 20) from the worldspawn and (50, 0, 0)
        // from the entity give (50, 20, 20).
        Vector3d least = settings.minimumColour * settings.minimumLight;
        if (entity.minimumLight) {
            const Vector3d own = entity.minimumColour * *entity.minimumLight;
            least = {std::fmax(least.x, own.x), std::fmax(least.y, own.y),
                     std::fmax(least.z, own.z)};
        }
        // With nothing to raise, the face keeps its colours as they are, even negative ones.
        if (least.x <= 0.0 && least.y <= 0.0 && least.z <= 0.0) {
            return;
        }
        const bool dirty = settings.minimumDirt && !entity.noDirt;
        std::vector<Vector3d>& colour = light[static_cast<size_t>(f)].steady.colour;
        for (size_t k = 0; k < colour.size(); ++k) {
            const double share = dirty ? dirtFactor(dirt, static_cast<size_t>(f), k,
                                                    settings.dirtScale, settings.dirtGain)
                                       : 1.0;
            // The floor is dimmed, not the lumel: a least of 40 at share 0.5 lifts 12 to 20 and
            // leaves 30 alone.
            const Vector3d floor = least * share;
            colour[k] = {std::fmax(colour[k].x, floor.x), std::fmax(colour[k].y, floor.y),
                         std::fmax(colour[k].z, floor.z)};
        }
    });
}

} // namespace

void bakeLevelLights(const CompiledLevel& level, const BakeInputs& inputs, LevelLightmaps& out) {
    out.pages.clear();
    out.styled.clear();
    out.faces.assign(level.leaves.size(), {});
    out.lumels = 0;
    // The result mirrors the level's leaves and their faces, so unlit faces have an entry too.
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        out.faces[l].resize(level.leaves[l].faces.size());
    }
    const LightKeys keys = readLightKeys(level.mapEntities);
    std::vector<FaceSamples> faces = layOutFaces(level, keys);
    // Tallest first: the interleaved slices of every pass get even shares of the work.
    packFaces(faces, out.pages);
    std::vector<FaceLight> light(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        light[f].steady.colour.resize(faces[f].points.size());
    }

    const BakeScene scene = makeBakeScene(level, keys);
    DirtMap dirt;
    computeDirt(scene, keys, faces, dirt);
    const std::vector<PointLight> lights = castPointLights(level, keys);
    addPointLights(scene, keys, lights, faces, dirt, light);
    addSunLight(scene, keys, faces, dirt, light);
    addSkyDome(scene, keys, faces, dirt, light);
    // Needs all the direct light in place, as that is what surfaces send on.
    addBounce(scene, keys, inputs, lights, faces, dirt, light);
    // Both minimums follow the bounce, so the light they add is not reflected onto other faces.
    applyLocalMinimumLights(scene, keys, lights, faces, light);
    applyMinimumLight(keys, faces, dirt, light);
    writeLightmaps(faces, light, keys.settings, out);
}
