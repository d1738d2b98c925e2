/*
 * Turns the keys of the map's entities into the records the bake works from. readLightKeys looks
 * for the worldspawn first, since its settings are defaults that the light and sun readers fall
 * back on, then takes the entities in order. Each one gets an EntityLighting record, and those
 * whose class name starts with "light" may also become a point light, a sun or a surface template.
 * The helpers share a pattern: try the keys in order, take the first that reads, and keep the
 * record's default when none does or the value is unusable.
 */
#include "level/bake/LightKeys.h"

#include "level/EntityKeys.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {

// A light split by "_deviance" into more copies than this gets this many: each copy costs a
// trace per lumel it reaches, and past a few dozen the shadow's edge looks no softer.
constexpr int MAX_DEVIANCE_SAMPLES = 256;
// Both light readers turn a style outside 1..63 into 0, a steady light.
constexpr int MAX_STYLE = 63;
// Lumels closer than this apply to no face: the bake would spend memory on nothing visible.
constexpr double SMALLEST_UNITS_PER_LUXEL = 1.0;

// Editors write colours as 0..1 or as 0..255.
Vector3d unitColour(const Vector3d& colour) {
    // The largest channel decides for all three, so their proportions stay: 255 128 0 becomes 1,
    // 0.502, 0, while 1 0.5 0 is left alone.
    const double top = std::fmax(colour.x, std::fmax(colour.y, colour.z));
    return top > 1.0 ? colour * (1.0 / 255.0) : colour;
}

// A fraction is floored, so 2.7 counts as 2. Anything below 0 is clamped to −1 and anything from 6
// up to 6, which both reach the default with delay 0.
LightFalloff falloffOf(double delay) {
    // Compared as a number: a huge delay would not fit an int.
    switch (static_cast<int>(std::clamp(std::floor(delay), -1.0, 6.0))) {
    case 1:
        return LightFalloff::Inverse;
    case 2:
        return LightFalloff::InverseSquare;
    case 3:
        return LightFalloff::None;
    case 4:
        return LightFalloff::LocalMinimum;
    case 5:
        return LightFalloff::InverseSquareFromLight;
    default:
        return LightFalloff::Linear;
    }
}

// A light a trigger switches on (a targetname, spawnflags bit 1) is dark at the start, which
// is all the bake shows.
bool startsOff(const MapEntity& entity) {
    // The lowest bit is tested in floating point: 5 mod 2 is 1, 4 mod 2 is 0. fabs is needed
    // because fmod keeps the sign, so −3 would give −1.
    const double flags = std::floor(entityNumber(entity, "spawnflags").value_or(0.0));
    return entity.value("targetname") && std::fmod(std::fabs(flags), 2.0) == 1.0;
}

// The value of the first of the keys the entity has.
std::optional<double> numberOf(const MapEntity& entity, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // A key that gives no number is passed over, so a later spelling can still answer.
        if (const std::optional<double> number = entityNumber(entity, key)) {
            return number;
        }
    }
    return std::nullopt;
}

// The first key that reads as a vector wins. `otherwise` is returned unscaled, so it has to be in
// 0..1 already.
Vector3d colourOf(const MapEntity& entity, std::initializer_list<const char*> keys,
                  const Vector3d& otherwise) {
    for (const char* key : keys) {
        if (const std::optional<Vector3d> colour = entityVector(entity, key)) {
            return unitColour(*colour);
        }
    }
    return otherwise;
}

// 1 on, −1 off, anything else (or nothing) the default.
bool switchOf(const MapEntity& entity, std::initializer_list<const char*> keys, bool otherwise) {
    // The first key with a number decides, even when that number is neither 1 nor −1: "_dirt" "0"
    // beside "_dirty" "1" gives the default. An empty optional equals no number, so missing keys
    // end there too.
    const std::optional<double> value = numberOf(entity, keys);
    if (value == 1.0) {
        return true;
    }
    return value == -1.0 ? false : otherwise;
}

// Zero and negative values count as not set: a "wait" of 0 leaves 1. Callers that pass 0 as
// `otherwise` use it to mean that the feature is off.
double positiveOr(std::optional<double> value, double otherwise) {
    return value && *value > 0.0 ? *value : otherwise;
}

// "yaw pitch roll" in degrees: yaw about z from +x, pitch up from the horizontal.
Vector3d mangleDirection(const Vector3d& mangle) {
    // For 90 −45 0, x is 0, y is cos(−45°) = 0.707 and z is −0.707: along +y and down, at unit
    // length. Roll turns nothing here, so mangle.z is not read.
    const double yaw = mangle.x * std::numbers::pi / 180.0;
    const double pitch = mangle.y * std::numbers::pi / 180.0;
    return {std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
}

// The direction a spotlight or an entity's sun shines: towards its target's origin, else along
// its mangle; none when it has neither.
std::optional<Vector3d> aimOf(const std::vector<MapEntity>& entities, const MapEntity& entity,
                              const Vector3d& from) {
    if (const std::string* target = entity.value("target")) {
        for (const MapEntity& other : entities) {
            const std::string* name = other.value("targetname");
            const std::optional<Vector3d> origin = entityVector(other, "origin");
            // The first entity that passes all the tests wins. One that lies exactly at `from` is
            // skipped, as a zero vector has no direction to normalize. When none passes, the
            // mangle below still gets its turn.
            if (name && *name == *target && origin && length(*origin - from) > 0.0) {
                return normalized(*origin - from);
            }
        }
    }
    if (const std::optional<Vector3d> mangle = entityVector(entity, "mangle")) {
        return mangleDirection(*mangle);
    }
    return std::nullopt;
}

BakeSettings readWorldspawn(const MapEntity& world) {
    BakeSettings s;
    // A "light" of 0 is still a number, so it hides "_minlight"; negative values become 0.
    s.minimumLight = std::fmax(0.0, numberOf(world, {"light", "_minlight"}).value_or(0.0));
    s.minimumColour = colourOf(world, {"_minlight_color", "_mincolor"}, s.minimumColour);
    s.distanceScale = positiveOr(entityNumber(world, "_dist"), s.distanceScale);
    s.rangeScale = positiveOr(entityNumber(world, "_range"), s.rangeScale);
    s.gamma = positiveOr(entityNumber(world, "_gamma"), s.gamma);
    s.angleScale = std::clamp(
        numberOf(world, {"_anglescale", "_anglesense"}).value_or(s.angleScale), 0.0, 1.0);

    // This has to be read before the minimum light's, the sun's and the sky's own switches, which
    // take s.dirt as their default.
    s.dirt = switchOf(world, {"_dirt", "_dirty"}, false);
    s.minimumDirt = switchOf(world, {"_minlight_dirt"}, s.dirt);
    s.dirtMode = entityNumber(world, "_dirtmode").value_or(0.0) == 1.0 ? 1 : 0;
    s.dirtDepth = positiveOr(entityNumber(world, "_dirtdepth"), s.dirtDepth);
    s.dirtScale = positiveOr(entityNumber(world, "_dirtscale"), s.dirtScale);
    s.dirtGain = positiveOr(entityNumber(world, "_dirtgain"), s.dirtGain);
    s.dirtAngle = std::clamp(entityNumber(world, "_dirtangle").value_or(s.dirtAngle), 1.0, 90.0);

    s.sunlight = numberOf(world, {"_sunlight", "_sun_light"}).value_or(0.0);
    // The first of the three spellings that reads as a vector wins; with none of them the sun
    // shines straight down.
    if (const std::optional<Vector3d> mangle = entityVector(world, "_sunlight_mangle")) {
        s.sunDirection = mangleDirection(*mangle);
    } else if (const std::optional<Vector3d> sunMangle = entityVector(world, "_sun_mangle")) {
        s.sunDirection = mangleDirection(*sunMangle);
    } else if (const std::optional<Vector3d> angle = entityVector(world, "_sun_angle")) {
        s.sunDirection = mangleDirection(*angle);
    }
    s.sunColour = colourOf(world, {"_sunlight_color", "_sun_color"}, s.sunColour);
    s.sunPenumbra = std::fmax(0.0, entityNumber(world, "_sunlight_penumbra").value_or(0.0));
    s.sunDirt = switchOf(world, {"_sunlight_dirt"}, s.dirt);
    s.skyLight = entityNumber(world, "_sunlight2").value_or(0.0);
    s.skyColour = colourOf(world, {"_sunlight_color2", "_sunlight2_color"}, s.skyColour);
    s.skyDirt = switchOf(world, {"_sunlight2_dirt"}, s.dirt);
    s.groundLight = entityNumber(world, "_sunlight3").value_or(0.0);
    s.groundColour = colourOf(world, {"_sunlight_color3", "_sunlight3_color"}, s.groundColour);

    // Clamped before the cast, because converting a double beyond int's range is undefined. The
    // cast drops the fraction, so 2.9 means 2 bounces.
    s.bounces =
        static_cast<int>(std::clamp(entityNumber(world, "_bounce").value_or(0.0), 0.0, 8.0));
    s.bounceScale = std::fmax(0.0, entityNumber(world, "_bouncescale").value_or(s.bounceScale));
    s.bounceColourScale =
        std::clamp(entityNumber(world, "_bouncecolorscale").value_or(0.0), 0.0, 1.0);
    // A spacing of 0 or less is raised to 1, so it can be divided by. The 16 repeats the default
    // in BakeSettings, and the two must stay equal.
    s.unitsPerLuxel = std::fmax(SMALLEST_UNITS_PER_LUXEL,
                                entityNumber(world, "_world_units_per_luxel").value_or(16.0));
    return s;
}

// The light's value and colour: "light" (one number, or red, green, blue and the value), else
// "_light" the same way; "_color" (or "color") wins over a colour given with the value.
void readValue(const MapEntity& entity, PointLight& light) {
    // "255 128 0 200" gives the colour 1, 0.502, 0 and the value 200. With one to three numbers
    // the first is the value and the others are ignored; with none under either key the record
    // keeps 300 and white.
    std::vector<double> numbers = entityNumbers(entity, "light");
    if (numbers.empty()) {
        numbers = entityNumbers(entity, "_light");
    }
    if (numbers.size() >= 4) {
        light.colour = unitColour({numbers[0], numbers[1], numbers[2]});
        light.intensity = numbers[3];
    } else if (!numbers.empty()) {
        light.intensity = numbers[0];
    }
    // The colour found so far is passed as the default, so it survives when neither key is there.
    light.colour = colourOf(entity, {"_color", "color"}, light.colour);
}

PointLight readPointLight(const std::vector<MapEntity>& entities, const MapEntity& entity,
                          const BakeSettings& settings, const Vector3d& origin) {
    PointLight light;
    light.position = origin;
    readValue(entity, light);
    light.wait = positiveOr(entityNumber(entity, "wait"), light.wait);
    light.falloff = falloffOf(entityNumber(entity, "delay").value_or(0.0));
    light.falloffDistance = positiveOr(entityNumber(entity, "_falloff"), 0.0);
    light.angleScale = std::clamp(
        numberOf(entity, {"_anglescale", "_anglesense"}).value_or(settings.angleScale), 0.0, 1.0);
    // A target that resolves or a mangle is enough to make a spotlight; with neither, the light
    // shines all round and "angle" is not read.
    if (const std::optional<Vector3d> aim = aimOf(entities, entity, origin)) {
        light.spot = true;
        light.spotDirection = *aim;
        light.coneAngle = positiveOr(entityNumber(entity, "angle"), light.coneAngle);
        // The cone has to be known first, as it is the upper bound: with "angle" 30, a
        // "_softangle" of 50 becomes 30. positiveOr keeps the cone above 0, so the bounds are in
        // order.
        light.softAngle =
            std::clamp(entityNumber(entity, "_softangle").value_or(0.0), 0.0, light.coneAngle);
    }
    const double style = std::floor(entityNumber(entity, "style").value_or(0.0));
    // The range is tested on the double, so only a number that fits is cast. 5.8 gives style 5,
    // while 64 and −1 give 0.
    light.style = style >= 1.0 && style <= MAX_STYLE ? static_cast<int>(style) : 0;
    light.dirt = switchOf(entity, {"_dirt"}, settings.dirt);
    light.dirtScale = positiveOr(entityNumber(entity, "_dirtscale"), settings.dirtScale);
    light.dirtGain = positiveOr(entityNumber(entity, "_dirtgain"), settings.dirtGain);
    light.bounceScale = std::fmax(0.0, entityNumber(entity, "_bouncescale").value_or(1.0));
    light.deviance = positiveOr(entityNumber(entity, "_deviance"), 0.0);
    // At least one copy always remains: 0 gives 1 sample, and 1000 gives 256.
    light.samples =
        static_cast<int>(std::clamp(std::floor(entityNumber(entity, "_samples").value_or(16.0)),
                                    1.0, static_cast<double>(MAX_DEVIANCE_SAMPLES)));
    return light;
}

SunLight readSun(const std::vector<MapEntity>& entities, const MapEntity& entity,
                 const BakeSettings& settings, const Vector3d& origin) {
    // Borrowed so that readValue can serve suns too. A sun entity without a value therefore gets
    // PointLight's 300, not SunLight's 0.
    PointLight light;
    readValue(entity, light);
    SunLight sun;
    // The origin matters only as the point the aim is measured from; without an aim the sun keeps
    // shining straight down.
    sun.direction = aimOf(entities, entity, origin).value_or(sun.direction);
    sun.colour = light.colour;
    sun.intensity = light.intensity;
    sun.penumbra = std::fmax(0.0, numberOf(entity, {"_deviance", "deviance"}).value_or(0.0));
    // Falls back on the worldspawn's sun switch, which itself falls back on its "_dirt".
    sun.dirt = switchOf(entity, {"_dirt"}, settings.sunDirt);
    sun.angleScale = std::clamp(
        numberOf(entity, {"_anglescale", "_anglesense"}).value_or(settings.angleScale), 0.0, 1.0);
    const double style = std::floor(entityNumber(entity, "style").value_or(0.0));
    sun.style = style >= 1.0 && style <= MAX_STYLE ? static_cast<int>(style) : 0;
    return sun;
}

EntityLighting readEntityLighting(const MapEntity& entity) {
    EntityLighting e;
    // For the worldspawn these keys are already in BakeSettings, so its record leaves the
    // optionals empty. Elsewhere empty means not set, which differs from a "_minlight" of 0.
    if (entity.className() != "worldspawn") {
        if (const std::optional<double> minimum = entityNumber(entity, "_minlight")) {
            e.minimumLight = std::fmax(0.0, *minimum);
        }
        e.minimumColour = colourOf(entity, {"_minlight_color", "_mincolor"}, e.minimumColour);
        if (const std::optional<double> units = entityNumber(entity, "_world_units_per_luxel")) {
            e.unitsPerLuxel = std::fmax(SMALLEST_UNITS_PER_LUXEL, *units);
        }
    }
    e.shadow = entityNumber(entity, "_shadow").value_or(0.0) == 1.0;
    e.noDirt = entityNumber(entity, "_dirt").value_or(0.0) == -1.0;
    e.phong = entityNumber(entity, "_phong").value_or(0.0) == 1.0;
    e.phongAngle =
        std::clamp(entityNumber(entity, "_phong_angle").value_or(e.phongAngle), 0.0, 180.0);
    return e;
}

} // namespace

LightKeys readLightKeys(const std::vector<MapEntity>& entities) {
    LightKeys keys;
    for (const MapEntity& entity : entities) {
        // Found by class name wherever it stands in the list, and the first one counts. Without a
        // worldspawn the defaults of BakeSettings hold.
        if (entity.className() == "worldspawn") {
            keys.settings = readWorldspawn(entity);
            break;
        }
    }
    const BakeSettings& settings = keys.settings;
    // A negative sunlight makes a sun as well; 0, which is also the value without the key, makes
    // none.
    if (settings.sunlight != 0.0) {
        keys.suns.push_back({settings.sunDirection, settings.sunColour, settings.sunlight,
                             settings.sunPenumbra, settings.sunDirt, settings.angleScale, 0});
    }
    for (size_t e = 0; e < entities.size(); ++e) {
        const MapEntity& entity = entities[e];
        // Added before any `continue`, so that keys.entities[e] belongs to entities[e] for lights
        // and other entities alike. entityLighting relies on this.
        keys.entities.push_back(readEntityLighting(entity));
        const std::optional<Vector3d> origin = entityVector(entity, "origin");
        if (!origin || !entity.className().starts_with("light") || startsOff(entity) ||
            entityNumber(entity, "_nostaticlight").value_or(0.0) == 1.0) {
            continue;
        }
        // Tested before "_surface", so an entity with both keys becomes a sun and no template.
        if (entityNumber(entity, "_sun").value_or(0.0) == 1.0) {
            keys.suns.push_back(readSun(entities, entity, settings, *origin));
            continue;
        }
        PointLight light = readPointLight(entities, entity, settings, *origin);
        light.entity = static_cast<int>(e);
        const std::string* surface = entity.value("_surface");
        // The template holds a light read like any other, and the `continue` keeps that light out
        // of keys.points.
        if (surface && !surface->empty()) {
            SurfaceLightTemplate& copy = keys.surfaceLights.emplace_back();
            copy.light = light;
            copy.texture = *surface;
            copy.offset = entityNumber(entity, "_surface_offset").value_or(copy.offset);
            copy.spotlight = entityNumber(entity, "_surface_spotlight").value_or(0.0) == 1.0;
            continue;
        }
        keys.points.push_back(light);
    }
    return keys;
}

const EntityLighting& entityLighting(const LightKeys& keys, int entity) {
    // Static, so that the returned reference outlives the call. The other result points into
    // `keys` and is good only while its entity list stays unchanged.
    static const EntityLighting none;
    return entity >= 0 && static_cast<size_t>(entity) < keys.entities.size()
               ? keys.entities[static_cast<size_t>(entity)]
               : none;
}
