// A level file's fog, from its worldspawn key `_fog`: exponential-squared fog of a density and
// a colour, as Quake engines draw it.
#pragma once

#include <optional>
#include <string_view>

// A grey fog for a `_fog` of a density alone.
inline constexpr float DEFAULT_FOG_GREY = 0.3f;
// Quake engines give OpenGL density / 64 per map unit; a world unit is eight map units.
inline constexpr float FOG_DENSITY_PER_WORLD_UNIT = 8.0f / 64.0f;

struct FogSettings {
    // As the key gives it: per 64 map units.
    float density = 0.0f;
    float colour[3] = {DEFAULT_FOG_GREY, DEFAULT_FOG_GREY, DEFAULT_FOG_GREY};
};

// "density r g b" or "density" alone, numbers as level files write them (a point for the
// decimals, whatever the locale), separated by spaces or tabs. Nothing, for a density of 0 (no
// fog), and for anything else: a negative density, a colour outside 0 … 1, a missing colour
// component, or text that is not such a number.
std::optional<FogSettings> parseFog(std::string_view value);

// Turns the fog on (GL_EXP2, the density scaled to world units, the colour) or off.
void applyFog(const std::optional<FogSettings>& fog);
