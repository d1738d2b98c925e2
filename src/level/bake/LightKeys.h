// The lighting keys of a level's entities, read once into plain records for the bake: the
// worldspawn's settings, the point lights and spotlights, the suns, the templates of surface
// lights and the brush entities' own settings. The README's "Lights" gives each key's meaning
// and default.
#pragma once

#include "level/MapFile.h"

#include <optional>
#include <string>
#include <vector>

// How a light's value falls off with the distance d from it (d scaled by the light's wait and
// the worldspawn's _dist), by its "delay": 0 linear, 1 inverse, 2 inverse square, 3 none,
// 4 a local minimum (no falloff, and it only raises what is darker than its value), 5 inverse
// square from the light's own value at the light. Other delays are linear.
enum class LightFalloff {
    Linear,
    Inverse,
    InverseSquare,
    None,
    LocalMinimum,
    InverseSquareFromLight
};

// The worldspawn's settings for the whole level.
struct BakeSettings {
    // The least light of every lumel ("light", else "_minlight") and its colour.
    double minimumLight = 0.0;
    Vector3d minimumColour{1, 1, 1};
    bool minimumDirt = false;
    // Every light's distances are multiplied by distanceScale ("_dist"); every light's value by
    // rangeScale / 0.5 ("_range"), which leaves where a linear light ends where it was.
    double distanceScale = 1.0;
    double rangeScale = 0.5;
    // The final lumel is 255 · (value / 255)^(1 / gamma).
    double gamma = 1.0;
    // The default "_anglescale" of the lights and the suns.
    double angleScale = 0.5;
    // The worldspawn's sun, in the sun list when sunlight > 0.
    double sunlight = 0.0;
    Vector3d sunDirection{0, 0, -1};
    Vector3d sunColour{1, 1, 1};
    double sunPenumbra = 0.0;
    bool sunDirt = false;
    // The sky dome: the upper hemisphere ("_sunlight2") and the lower one ("_sunlight3").
    double skyLight = 0.0;
    Vector3d skyColour{1, 1, 1};
    bool skyDirt = false;
    double groundLight = 0.0;
    Vector3d groundColour{1, 1, 1};
    // Ambient occlusion.
    bool dirt = false;
    int dirtMode = 0;
    double dirtDepth = 128.0;
    double dirtScale = 1.0;
    double dirtGain = 1.0;
    double dirtAngle = 88.0;
    // Bounced light.
    int bounces = 0;
    double bounceScale = 1.0;
    double bounceColourScale = 0.0;
    // Map units between lumels of the faces whose entity sets none.
    double unitsPerLuxel = 16.0;
};

struct PointLight {
    Vector3d position;
    Vector3d colour{1, 1, 1};
    // The value at the light, on the 0 to 255 scale of a lumel; negative takes light away.
    double intensity = 300.0;
    // Distances are multiplied by it: a linear light reaches intensity / wait map units.
    double wait = 1.0;
    LightFalloff falloff = LightFalloff::Linear;
    // A linear light's reach when it sets one ("_falloff"), which replaces wait; else 0.
    double falloffDistance = 0.0;
    // The share of the value that depends on the angle it strikes at: (1 − s) + s · cos.
    double angleScale = 0.5;
    // A spotlight shines along spotDirection (a unit vector) within a cone of coneAngle degrees
    // across, at full value within softAngle (0: a sharp edge).
    bool spot = false;
    Vector3d spotDirection{0, 0, -1};
    double coneAngle = 40.0;
    double softAngle = 0.0;
    // 0 steady, 1..63 an animated style.
    int style = 0;
    bool dirt = false;
    double dirtScale = 1.0;
    double dirtGain = 1.0;
    double bounceScale = 1.0;
    // Spread over `samples` lights within a sphere of this radius, the value shared ("_deviance").
    double deviance = 0.0;
    int samples = 16;
    // The index of its entity in the map.
    int entity = 0;
};

struct SunLight {
    // The way the light travels, a unit vector.
    Vector3d direction{0, 0, -1};
    Vector3d colour{1, 1, 1};
    double intensity = 0.0;
    // Degrees of the soft edge.
    double penumbra = 0.0;
    bool dirt = false;
    double angleScale = 0.5;
    int style = 0;
};

// A light copied over every face of a texture ("_surface"); the template itself casts nothing.
struct SurfaceLightTemplate {
    PointLight light;
    std::string texture;
    // Map units above the face.
    double offset = 2.0;
    // Each copy a spotlight along its face's normal.
    bool spotlight = false;
};

// A brush entity's own settings for its faces (the worldspawn's for the world's).
struct EntityLighting {
    std::optional<double> minimumLight;
    Vector3d minimumColour{1, 1, 1};
    // Whether its brushes cast shadows: the world and func_detail always do (they are in the
    // tree as solid), another brush entity only with "_shadow 1".
    bool shadow = false;
    // "_dirt -1": no ambient occlusion on its faces.
    bool noDirt = false;
    // Normals blended across the edges its faces share within phongAngle degrees.
    bool phong = false;
    double phongAngle = 89.0;
    std::optional<double> unitsPerLuxel;
};

struct LightKeys {
    BakeSettings settings;
    // Every light entity that is lit at the start and casts light, in the map's order.
    std::vector<PointLight> points;
    std::vector<SunLight> suns;
    std::vector<SurfaceLightTemplate> surfaceLights;
    // By entity index.
    std::vector<EntityLighting> entities;
};

// The settings of the entity with this index; the defaults for one the keys do not hold.
const EntityLighting& entityLighting(const LightKeys& keys, int entity);

// Reads the keys of the map's entities (CompiledLevel::mapEntities). Keys that do not read as
// numbers keep their defaults.
LightKeys readLightKeys(const std::vector<MapEntity>& entities);
