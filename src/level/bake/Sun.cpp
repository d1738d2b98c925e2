/*
 * Casts rays from lumels towards the sky and adds the light of each direction that ends in it; the
 * suns are prepared here too. addSunLight turns every sun of nonzero intensity into directions
 * through sunDirections and passes them on as one list. addSkyDirections then works face by face
 * and style by style: it gathers at the sparse grid's lumels, spreads the sums over the face and
 * applies occlusion last.
 */
#include "level/bake/SkyLight.h"

#include "level/bake/Rays.h"
#include "level/bake/SparseGrid.h"

#include <algorithm>

#include <cmath>
#include <numbers>

std::vector<SkyDirection> sunDirections(const SunLight& sun) {
    // The sun's direction is the way its light travels, so it is reversed to point from the lumel
    // to the sun.
    const Vector3d centre = normalized(sun.direction) * -1.0;
    const Vector3d light = sun.colour * sun.intensity;
    // A sun aimed at a target where it stands has no direction.
    if (centre == Vector3d{}) {
        return {};
    }
    // Written as a negated test so that a NaN penumbra also takes the single direction, as zero
    // and negative ones do.
    if (!(sun.penumbra > 0.0)) {
        return {{centre, light, sun.angleScale, sun.dirt, sun.style}};
    }
    Vector3d first;
    Vector3d second;
    perpendiculars(centre, first, second);
    // The penumbra is the disc's width: its radius is half of it.
    const double radius = std::fmin(sun.penumbra, MAX_PENUMBRA) * 0.5 * std::numbers::pi / 180.0;
    // A penumbra of 10 tilts by up to 5 degrees, and the cap of 90 by up to 45, where the tangent
    // below is 1.
    std::vector<SkyDirection> directions;
    for (int k = 0; k < PENUMBRA_DIRECTIONS; ++k) {
        double x = 0.0;
        double y = 0.0;
        evenDiscPoint(k, PENUMBRA_DIRECTIONS, x, y);
        // Angles off the centre as the disc's points are off its middle.
        const double tilt = std::tan(radius);
        // The offset lies across the centre direction and lengthens the sum, hence the normalizing
        // before it is stored.
        const Vector3d towards = centre + (first * x + second * y) * tilt;
        // The 16 shares add up to the sun's whole light, so a lumel that sees 8 of them gets about
        // half.
        directions.push_back({normalized(towards), light * (1.0 / PENUMBRA_DIRECTIONS),
                              sun.angleScale, sun.dirt, sun.style});
    }
    return directions;
}

void addSkyDirections(const BakeScene& scene, const BakeSettings& settings,
                      const std::vector<SkyDirection>& directions, int step,
                      const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                      std::vector<FaceLight>& light) {
    if (directions.empty()) {
        return;
    }
    const RayTree tree(scene);
    // Runs parallel to directions: reaches[d] belongs to directions[d].
    std::vector<SkyReach> reaches;
    reaches.reserve(directions.size());
    for (const SkyDirection& direction : directions) {
        reaches.emplace_back(tree, direction.towardsSky);
    }
    // Each distinct style once, as light of different styles is summed into separate layers.
    std::vector<int> styles;
    for (const SkyDirection& direction : directions) {
        if (std::find(styles.begin(), styles.end(), direction.style) == styles.end()) {
            styles.push_back(direction.style);
        }
    }
    forEachFace(static_cast<int>(faces.size()), [&](int f) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        const SparseGrid sparse(face.lightmap, step);
        // The stack and the buffers belong to this face's call, which writes only to light[f].
        RayTree::Stack stack = tree.makeStack();
        // The light of the directions that ask for dirt apart, so that each lumel takes its own
        // occlusion.
        std::vector<Vector3d> clean(sparse.size());
        std::vector<Vector3d> dirty(sparse.size());
        // spread writes width times height entries, so the face needs a point for every lumel of
        // its grid.
        std::vector<Vector3d> spreadClean(face.points.size());
        std::vector<Vector3d> spreadDirty(face.points.size());
        for (const int style : styles) {
            // The buffers are reused from style to style, so the last one's sums must go.
            std::fill(clean.begin(), clean.end(), Vector3d{});
            std::fill(dirty.begin(), dirty.end(), Vector3d{});
            bool lit = false;
            // Direction by direction: neighbouring lumels' rays walk the same nodes.
            for (size_t d = 0; d < directions.size(); ++d) {
                const SkyDirection& direction = directions[d];
                if (direction.style != style) {
                    continue;
                }
                for (size_t g = 0; g < sparse.size(); ++g) {
                    const size_t k = sparse.lumel(g);
                    const double cosine = dot(face.normalAt(k), direction.towardsSky);
                    // A lumel facing away gets nothing, even at angle scale 0 where the cosine no
                    // longer weakens the light.
                    if (cosine <= 0.0) {
                        continue;
                    }
                    const double reach = reaches[d].reach(face.points[k]);
                    if (reach <= 0.0 ||
                        tree.cast(face.points[k], direction.towardsSky, reach, stack).end !=
                            RayEnd::Sky) {
                        continue;
                    }
                    // At angle scale 0.5 a cosine of 0.6 gives 0.5 + 0.3 = 0.8.
                    const double value =
                        (1.0 - direction.angleScale) + direction.angleScale * cosine;
                    (direction.dirt ? dirty : clean)[g] += direction.light * value;
                    lit = true;
                }
            }
            // No ray reached the sky for this style, so the face's light is left without asking
            // for a layer of it.
            if (!lit) {
                continue;
            }
            sparse.spread(clean, spreadClean);
            sparse.spread(dirty, spreadDirty);
            std::vector<Vector3d>& into =
                light[static_cast<size_t>(f)].ofStyle(style, face.points.size()).colour;
            for (size_t k = 0; k < into.size(); ++k) {
                // Occlusion is looked up for each lumel after the spread, so it keeps its full
                // detail even when the light was gathered at every second lumel.
                const double share = dirtFactor(dirt, static_cast<size_t>(f), k, settings.dirtScale,
                                                settings.dirtGain);
                into[k] += spreadClean[k] + spreadDirty[k] * share;
            }
        }
    });
}

void addSunLight(const BakeScene& scene, const LightKeys& keys,
                 const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                 std::vector<FaceLight>& light) {
    std::vector<SkyDirection> directions;
    for (const SunLight& sun : keys.suns) {
        if (sun.intensity == 0.0) {
            continue;
        }
        // Empty for a sun without a direction, which then adds nothing.
        const std::vector<SkyDirection> disc = sunDirections(sun);
        directions.insert(directions.end(), disc.begin(), disc.end());
    }
    // Every lumel: a sun's shadows are sharp.
    addSkyDirections(scene, keys.settings, directions, 1, faces, dirt, light);
}
