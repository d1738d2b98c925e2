// A compiled level in the engine's own records: the BSP nodes and leaves, the leaves' triangles
// and portal copies, in world coordinates. The whole conversion from the compiler's map-space
// records is in MapWorld.cpp.
#pragma once

#include "level/LevelCompiler.h"
#include "world/World.h"

#include <optional>
#include <string>
#include <vector>

// Map coordinates are z-up with a 56-unit player; the engine's world is y-up and its camera a
// sphere of radius 1. world = matrix · map + offset, with the map's x as the world's x, the
// map's z as the world's y and the map's −y as the world's z (a rotation, so faces keep their
// winding), all scaled by 1/8.
inline constexpr double MAP_TO_WORLD_SCALE = 1.0 / 8.0;

struct LevelTransform {
    double matrix[3][3] = {
        {MAP_TO_WORLD_SCALE, 0, 0}, {0, 0, MAP_TO_WORLD_SCALE}, {0, -MAP_TO_WORLD_SCALE, 0}};
    Vector3d offset;

    Vector3d apply(const Vector3d& p) const;
    // The map point a world point comes from: the matrix is a rotation times a scale, so its
    // inverse is its transpose over the scale squared.
    Vector3d toMap(const Vector3d& world) const;
};

// Texture units per repeat until the images are known: scaleU and scaleV are its inverse, so
// that u and v stay in texels as the map gives them.
inline constexpr float NOMINAL_TEXTURE_SIZE = 64.0f;

// The start's eye above the floor, in map units: a player start stands 24 units above the floor
// and the player's eye is 22 units above that.
inline constexpr double EYE_HEIGHT = 46.0;
// How far below the start the floor is looked for, in map units.
inline constexpr double FLOOR_SEARCH_DEPTH = 1024.0;

struct MapWorldLight {
    Vector position;
    Vector colour;
    float intensity = 0.0f;
};

// Where a leaf polygon comes from: the triangle of points corners[0], corners[1] and corners[2]
// (in the polygon's vertex order) of face `face` of its compiled leaf.
struct PolygonSource {
    int face = 0;
    int corners[3] = {0, 0, 0};
};

// A liquid brush's inside in world coordinates: the points p with normals[i] · p < distances[i]
// for every one of its planes.
struct MapLiquid {
    SurfaceKind kind = SurfaceKind::Water;
    std::vector<Vector> normals;
    std::vector<float> distances;
};

struct MapWorld {
    World world;
    LevelTransform transform;
    // The map's texture names; polygonTextures[leaf id − 1][i] names polygon i of that leaf.
    std::vector<std::string> textures;
    std::vector<std::vector<int>> polygonTextures;
    // polygonSources[leaf id − 1][i]: the face and triangle polygon i of that leaf was cut from.
    std::vector<std::vector<PolygonSource>> polygonSources;
    // The world triangles the camera collides with: the leaves' triangles of faces that collide
    // (not liquids nor illusionary brushes), then the sides of the clip brushes.
    std::vector<Polygon> collision;
    // What a body swims in.
    std::vector<MapLiquid> liquids;
    Vector spawn;
    // Where the camera starts: EYE_HEIGHT above the floor under the spawn, or the spawn itself
    // when there is no floor below it or that point is not in an empty leaf.
    Vector spawnEye;
    // Degrees about the world's up axis, from +x towards −z (the map's counter-clockwise).
    float spawnYaw = 0.0f;
    std::vector<MapWorldLight> lights;
    // World points of the leak's path, when the level leaks.
    std::optional<std::vector<Vector>> leak;
};

// Builds the engine's tree, leaves, triangles and portal copies of the compiled level: nodes and
// leaves numbered as the engine numbers its own (pre-order, front first), each portal as two
// copies in reverse order, each facing into its own leaf.
// The tree, leaves and portals go into world, which must be fresh; out.world is not touched.
void buildMapWorld(const CompiledLevel& level, MapWorld& out, World& world);
// The same into out.world.
void buildMapWorld(const CompiledLevel& level, MapWorld& out);

// The liquid that holds the world point, or null when it is in none.
const MapLiquid* liquidAt(const std::vector<MapLiquid>& liquids, Vector point);
