// A level file compiled and baked the way start-up does it, and the light read back from its
// pages the way OpenGL's linear filter reads them: for the tests of the light baker.
#pragma once

#include "level/LevelCompiler.h"
#include "level/MapWorld.h"
#include "level/bake/Bake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Lit {
    MapFile map;
    CompiledLevel level;
    MapWorld world;
    LevelLightmaps baked;
};

inline std::unique_ptr<Lit> bake(const MapFile& map) {
    auto lit = std::make_unique<Lit>();
    lit->map = map;
    std::vector<MapMessage> messages;
    compileMap(lit->map, lit->level, messages);
    buildMapWorld(lit->level, lit->world);
    bakeLevelLights(lit->level, {}, lit->baked);
    return lit;
}

// Adds the level file at path to maps when it is there (the shared levels beside the checkout
// may be absent); a file that is there but does not read fails the test.
inline void addLevelIfPresent(std::vector<MapFile>& maps, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        return;
    }
    MapFile map;
    std::vector<MapMessage> messages;
    ASSERT_TRUE(readMapFile(path, map, messages));
    maps.push_back(std::move(map));
}

inline MapEntity* entityOf(MapFile& map, std::string_view className) {
    for (MapEntity& entity : map.entities) {
        if (entity.className() == className) {
            return &entity;
        }
    }
    return nullptr;
}

struct FaceRef {
    int leaf = 0;
    int face = 0;
};

// Whether the point lies on the winding (map units, with a little room at the edges).
inline bool inside(const Winding& winding, const Vector3d& normal, const Vector3d& point) {
    const std::vector<Vector3d>& points = winding.points;
    for (size_t k = 0; k < points.size(); ++k) {
        const Vector3d edge = points[(k + 1) % points.size()] - points[k];
        if (dot(cross(normal, edge), point - points[k]) < -1e-3 * length(edge)) {
            return false;
        }
    }
    return true;
}

// The faces of the level with this normal on whose winding the point lies.
inline std::vector<FaceRef> facesAt(const CompiledLevel& level, const Vector3d& point,
                                    const Vector3d& normal) {
    std::vector<FaceRef> found;
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        const std::vector<CompiledFace>& faces = level.leaves[l].faces;
        for (size_t f = 0; f < faces.size(); ++f) {
            const LevelPlane& plane = level.planes[faces[f].plane];
            if (dot(plane.normal, normal) > 0.999 &&
                std::fabs(planeDistance(plane, point)) < 1e-3 &&
                inside(faces[f].winding, plane.normal, point)) {
                found.push_back({static_cast<int>(l), static_cast<int>(f)});
            }
        }
    }
    return found;
}

using Rgb = std::array<double, 3>;

// What a linear filter reads at (s, t) of the page.
inline Rgb filtered(const LightmapPage& page, double s, double t) {
    const double x = s * page.width - 0.5;
    const double y = t * page.height - 0.5;
    const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, page.width - 1);
    const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, page.height - 1);
    const int x1 = std::min(x0 + 1, page.width - 1);
    const int y1 = std::min(y0 + 1, page.height - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0);
    const double fy = std::clamp(y - y0, 0.0, 1.0);
    const auto texel = [&](int tx, int ty, int c) {
        return static_cast<double>(
            page.rgb[(static_cast<size_t>(ty) * static_cast<size_t>(page.width) +
                      static_cast<size_t>(tx)) *
                         3 +
                     static_cast<size_t>(c)]);
    };
    Rgb value{};
    for (int c = 0; c < 3; ++c) {
        value[static_cast<size_t>(c)] =
            (texel(x0, y0, c) * (1 - fx) + texel(x1, y0, c) * fx) * (1 - fy) +
            (texel(x0, y1, c) * (1 - fx) + texel(x1, y1, c) * fx) * fy;
    }
    return value;
}

inline Rgb lightOn(const Lit& lit, const FaceRef& ref, const Vector3d& point) {
    const FaceLightmap& face = lit.baked.faces[ref.leaf][ref.face];
    EXPECT_GE(face.page, 0);
    float s = 0.0f;
    float t = 0.0f;
    lightmapCoordinates(lit.baked, face, point, s, t);
    return filtered(lit.baked.pages[face.page], s, t);
}

// The light of the face with this normal at the point.
inline Rgb lightAt(const Lit& lit, const Vector3d& point, const Vector3d& normal) {
    const std::vector<FaceRef> faces = facesAt(lit.level, point, normal);
    EXPECT_FALSE(faces.empty()) << point.x << " " << point.y << " " << point.z;
    return faces.empty() ? Rgb{} : lightOn(lit, faces.front(), point);
}

inline const Vector3d UP{0, 0, 1};
inline const Vector3d WEST{-1, 0, 0};

// Faces whose middle satisfies the test.
inline std::vector<FaceRef> facesWhere(const CompiledLevel& level,
                                       const std::function<bool(const Vector3d&)>& where) {
    std::vector<FaceRef> found;
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        for (size_t f = 0; f < level.leaves[l].faces.size(); ++f) {
            if (where(level.leaves[l].faces[f].winding.centre())) {
                found.push_back({static_cast<int>(l), static_cast<int>(f)});
            }
        }
    }
    return found;
}

inline const CompiledFace& faceOf(const CompiledLevel& level, const FaceRef& ref) {
    return level.leaves[static_cast<size_t>(ref.leaf)].faces[static_cast<size_t>(ref.face)];
}
