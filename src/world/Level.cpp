#include "world/Level.h"

#include <algorithm>

namespace {

constexpr float VERTEX_POSITIONS[LEVEL_VERTEX_COUNT][3] = {
    {-80, -10, -60}, {20, -10, -60}, {20, -10, -40}, {170, -10, -40}, {170, -10, 40},
    {120, -10, 40},  {120, -10, 80}, {160, -10, 80}, {160, -10, 160}, {60, -10, 160},
    {60, -10, 80},   {100, -10, 80}, {100, -10, 40}, {20, -10, 40},   {20, -10, 60},
    {-80, -10, 60},  {-80, 10, -60}, {20, 10, -60},  {20, 10, -40},   {170, 10, -40},
    {170, 10, 40},   {120, 10, 40},  {120, 10, 80},  {160, 10, 80},   {160, 10, 160},
    {60, 10, 160},   {60, 10, 80},   {100, 10, 80},  {100, 10, 40},   {20, 10, 40},
    {20, 10, 60},    {-80, 10, 60},  {-80, 10, 40},  {-80, 40, 0},    {-80, 10, -40},
    {20, 40, 0},     {170, 40, 0},
};

// One quadrilateral (p, q, r, s) of the level, made of the triangles (p, r, s) and (p, q, r).
struct QuadSpec {
    int corners[4];
    int texture;
    float scaleU;
    float scaleV;
    float shiftV;
};

constexpr int WALL_COUNT = 16;
constexpr float WALL_SCALE_U[WALL_COUNT] = {6, 1, 5, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 6, 5};
constexpr float WALL_SHIFT_V[WALL_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0};

constexpr QuadSpec SURFACES[] = {
    {{15, 14, 1, 0}, FLOOR_TEXTURE, 5, 5, 0},  // floor of room A
    {{13, 4, 3, 2}, FLOOR_TEXTURE, 5, 5, 0},   // floor of corridor B
    {{11, 6, 5, 12}, FLOOR_TEXTURE, 1, 2, 0},  // floor of passage C
    {{9, 8, 7, 10}, FLOOR_TEXTURE, 5, 5, 0},   // floor of room D
    {{18, 34, 16, 17}, ROOF_TEXTURE, 5, 1, 0}, // ceiling of room A, z -60..-40
    {{36, 35, 18, 19}, TILE_TEXTURE, 3, 2, 0}, // roof slope over corridor B, south
    {{22, 27, 28, 21}, ROOF_TEXTURE, 1, 2, 0}, // ceiling of passage C
    {{24, 25, 26, 23}, ROOF_TEXTURE, 5, 5, 0}, // ceiling of room D
    {{20, 29, 35, 36}, TILE_TEXTURE, 3, 2, 0}, // roof slope over corridor B, north
    {{30, 31, 32, 29}, ROOF_TEXTURE, 5, 5, 0}, // ceiling of room A, z 40..60
    {{29, 32, 33, 35}, TILE_TEXTURE, 3, 2, 0}, // roof slope over room A, north
    {{35, 33, 34, 18}, TILE_TEXTURE, 3, 2, 0}, // roof slope over room A, south
};

struct GableSpec {
    int corners[3];
};

constexpr GableSpec GABLES[] = {
    {{32, 34, 33}}, // west gable at x = -80
    {{19, 20, 36}}, // east gable at x = 170
};

void setMapping(Polygon& polygon, float scaleU, float scaleV, float shiftV, unsigned int texture) {
    polygon.scaleU = scaleU;
    polygon.scaleV = scaleV;
    polygon.shiftU = 0.0f;
    polygon.shiftV = shiftV;
    polygon.rotation = 0.0f;
    polygon.texture = texture;
}

struct Corner {
    int vertex;
    float u;
    float v;
};

void setCorners(Polygon& polygon, const Vertex* table, const Corner (&corners)[3]) {
    for (int i = 0; i < 3; ++i) {
        polygon.vertices[i] = table[corners[i].vertex];
        polygon.vertices[i].u = corners[i].u;
        polygon.vertices[i].v = corners[i].v;
    }
}

void buildQuad(Polygon* pair, const QuadSpec& quad, const unsigned int* textureNames,
               const Vertex* table) {
    const auto [p, q, r, s] = quad.corners;
    for (int k = 0; k < 2; ++k) {
        setMapping(pair[k], quad.scaleU, quad.scaleV, quad.shiftV, textureNames[quad.texture]);
    }
    setCorners(pair[0], table, {{p, 0, 0}, {r, 1, 1}, {s, 0, 1}});
    setCorners(pair[1], table, {{p, 0, 0}, {q, 1, 0}, {r, 1, 1}});
}

} // namespace

void buildVertexTable(Vertex* vertices) {
    for (int i = 0; i < LEVEL_VERTEX_COUNT; ++i) {
        const float* p = VERTEX_POSITIONS[i];
        vertices[i].position.set(p[0], p[1], p[2]);
    }
}

void buildLevel(Polygon* polygons, const unsigned int* textureNames, Vertex* vertices) {
    buildVertexTable(vertices);
    int next = 0;
    for (int k = 0; k < WALL_COUNT; ++k) {
        const int k1 = (k + 1) % WALL_COUNT;
        const QuadSpec wall = {
            {k, k1, k1 + 16, k + 16}, WALL_TEXTURE, WALL_SCALE_U[k], 1, WALL_SHIFT_V[k]};
        buildQuad(polygons + next, wall, textureNames, vertices);
        next += 2;
    }
    for (const QuadSpec& surface : SURFACES) {
        buildQuad(polygons + next, surface, textureNames, vertices);
        next += 2;
    }
    for (const GableSpec& gable : GABLES) {
        Polygon& polygon = polygons[next++];
        setMapping(polygon, 4, 3, 0, textureNames[WALL_TEXTURE]);
        const auto [a, b, c] = gable.corners;
        setCorners(polygon, vertices, {{a, 0, 0}, {b, 1, 0}, {c, 0.5f, 0.5f}});
    }
    for (int i = 0; i < LEVEL_POLYGON_COUNT; ++i) {
        polygons[i].computeNormal();
    }
}

void computeSceneBox(const Polygon* polygons, int count, Vector& sceneMin, Vector& sceneMax) {
    sceneMin = polygons[0].vertices[0].position;
    sceneMax = sceneMin;
    for (int i = 0; i < count; ++i) {
        for (const Vertex& vertex : polygons[i].vertices) {
            const Vector& p = vertex.position;
            // std::min and std::max replace a coordinate only when strictly beyond the box.
            sceneMin.set(std::min(sceneMin.x, p.x), std::min(sceneMin.y, p.y),
                         std::min(sceneMin.z, p.z));
            sceneMax.set(std::max(sceneMax.x, p.x), std::max(sceneMax.y, p.y),
                         std::max(sceneMax.z, p.z));
        }
    }
}
