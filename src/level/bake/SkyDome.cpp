/*
 * Lights the level from the whole sky by treating each hemisphere as a fixed set of weak suns.
 * domeDirections builds one hemisphere's list, and addSkyDome joins the upper and lower lists. The
 * joined list goes to addSkyDirections in a single call, so both halves share one ray tree.
 */
#include "level/bake/SkyLight.h"

#include "level/bake/Rays.h"

#include <cmath>

std::vector<SkyDirection> domeDirections(bool upper, double value, const Vector3d& colour,
                                         double angleScale, bool dirt) {
    std::vector<SkyDirection> directions;
    directions.reserve(DOME_DIRECTIONS);
    for (int k = 0; k < DOME_DIRECTIONS; ++k) {
        // The disc's even points lifted straight up onto the hemisphere would crowd its pole;
        // the lift that keeps areas equal (Lambert's) spreads them evenly over it.
        double x = 0.0;
        double y = 0.0;
        evenDiscPoint(k, DOME_DIRECTIONS, x, y);
        const double r2 = x * x + y * y;
        // The vector comes out at unit length, as r2 · (2 − r2) + (1 − r2)² = 1: an r2 of 0.5
        // gives height 0.5 and a horizontal part of √0.75.
        const double height = 1.0 - r2;
        const double stretch = std::sqrt(2.0 - r2);
        directions.push_back({{x * stretch, y * stretch, upper ? height : -height},
                              colour * (value / DOME_DIRECTIONS),
                              angleScale,
                              dirt,
                              0});
    }
    return directions;
}

void addSkyDome(const BakeScene& scene, const LightKeys& keys,
                const std::vector<FaceSamples>& faces, const DirtMap& dirt,
                std::vector<FaceLight>& light) {
    const BakeSettings& settings = keys.settings;
    std::vector<SkyDirection> directions;
    if (settings.skyLight != 0.0) {
        directions = domeDirections(true, settings.skyLight, settings.skyColour,
                                    settings.angleScale, settings.skyDirt);
    }
    if (settings.groundLight != 0.0) {
        const std::vector<SkyDirection> lower =
            domeDirections(false, settings.groundLight, settings.groundColour, settings.angleScale,
                           settings.skyDirt);
        directions.insert(directions.end(), lower.begin(), lower.end());
    }
    // When both values are 0 the list is empty and this returns before it builds anything.
    addSkyDirections(scene, settings, directions, DOME_STEP, faces, dirt, light);
}
