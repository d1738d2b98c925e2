#include "level/Brushes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace {

// Half the side of the square each face starts from: beyond any point the reader accepts.
constexpr double BASE_RADIUS = 4.0 * MAP_NUMBER_LIMIT;

bool startsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool sameName(std::string_view text, std::string_view name) {
    return text.size() == name.size() && startsWith(text, name);
}

// The name without a folder ("common/clip" is "clip").
std::string_view baseName(std::string_view texture) {
    const size_t slash = texture.find_last_of("/\\");
    return slash == std::string_view::npos ? texture : texture.substr(slash + 1);
}

// Textures that make the whole brush a tool of the editor or the game, not a part of the level.
bool toolBrushTexture(std::string_view texture) {
    const std::string_view name = baseName(texture);
    for (const std::string_view tool : {"clip", "trigger", "hint", "hintskip", "origin",
                                        "aaatrigger", "clipmonster", "clipplayer", "areaportal"}) {
        if (sameName(name, tool)) {
            return true;
        }
    }
    return false;
}

// Textures of sides that bound a solid but are never seen.
bool hiddenTexture(std::string_view texture) {
    const std::string_view name = baseName(texture);
    for (const std::string_view hidden : {"skip", "nodraw", "null", "caulk"}) {
        if (sameName(name, hidden)) {
            return true;
        }
    }
    return false;
}

bool liquidTexture(std::string_view texture) {
    return !texture.empty() && texture[0] == '*';
}

// The role of an entity's brushes, or false when they take no part in the level.
bool entityRole(std::string_view className, BrushRole& role) {
    if (className == "worldspawn" || className == "func_group" || className == "func_detail") {
        role = BrushRole::Structure;
        return true;
    }
    if (className == "func_detail_wall" || className == "func_detail_fence") {
        role = BrushRole::Detail;
        return true;
    }
    if (startsWith(className, "func_")) {
        role = BrushRole::Model;
        return true;
    }
    return false;
}

struct QuakeAxis {
    Vector3d normal;
    Vector3d u;
    Vector3d v;
};

// Floor, ceiling, then the walls facing ±x and ±y: the texture axes of the nearest one.
const QuakeAxis QUAKE_AXES[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

int nonZeroAxis(const Vector3d& v) {
    return v.x != 0.0 ? 0 : (v.y != 0.0 ? 1 : 2);
}

void setComponent(Vector3d& v, int axis, double value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// Rotates the vector in the plane of the two axes by the angle, as the editors do: right angles
// exactly.
Vector3d rotateAxis(Vector3d v, int s, int t, double degrees) {
    double sine = 0.0;
    double cosine = 1.0;
    if (degrees == 90.0) {
        sine = 1.0;
        cosine = 0.0;
    } else if (degrees == 180.0) {
        cosine = -1.0;
    } else if (degrees == 270.0) {
        sine = -1.0;
        cosine = 0.0;
    } else if (degrees != 0.0) {
        const double radians = degrees * (std::numbers::pi / 180.0);
        sine = std::sin(radians);
        cosine = std::cos(radians);
    }
    const double ns = cosine * v[s] - sine * v[t];
    const double nt = sine * v[s] + cosine * v[t];
    setComponent(v, s, ns);
    setComponent(v, t, nt);
    return v;
}

int textureIndex(LevelBrushes& brushes, std::unordered_map<std::string, int>& index,
                 const std::string& name) {
    const auto [it, added] = index.emplace(name, static_cast<int>(brushes.textures.size()));
    if (added) {
        brushes.textures.push_back(name);
    }
    return it->second;
}

// The side windings of the brush; false when fewer than four sides are left (no volume).
bool buildWindings(LevelBrush& brush, const PlaneTable& planes) {
    for (BrushSide& side : brush.sides) {
        const LevelPlane& plane = planes[side.plane];
        side.winding = baseWinding(plane, plane.normal * plane.distance, BASE_RADIUS);
        for (const BrushSide& other : brush.sides) {
            if (&other == &side) {
                continue;
            }
            // The brush lies behind each of its planes.
            clipWinding(side.winding, planes[other.plane ^ 1]);
            if (side.winding.empty()) {
                break;
            }
        }
    }
    std::erase_if(brush.sides, [](const BrushSide& side) { return side.winding.empty(); });
    for (const BrushSide& side : brush.sides) {
        brush.bounds.add(side.winding.bounds());
    }
    return brush.sides.size() >= 4;
}

} // namespace

TextureAxes textureAxes(const MapFace& face, const Vector3d& normal) {
    TextureAxes axes;
    axes.uOffset = face.uOffset;
    axes.vOffset = face.vOffset;
    if (face.valveAxes) {
        axes.u = face.uAxis * (1.0 / face.uScale);
        axes.v = face.vAxis * (1.0 / face.vScale);
        return axes;
    }
    int best = 0;
    double bestDot = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double d = dot(normal, QUAKE_AXES[i].normal);
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    const Vector3d u = QUAKE_AXES[best].u;
    const Vector3d v = QUAKE_AXES[best].v;
    const int s = nonZeroAxis(u);
    const int t = nonZeroAxis(v);
    axes.u = rotateAxis(u, s, t, face.rotation) * (1.0 / face.uScale);
    axes.v = rotateAxis(v, s, t, face.rotation) * (1.0 / face.vScale);
    return axes;
}

void buildBrushes(const MapFile& map, LevelBrushes& brushes, std::vector<MapMessage>& messages) {
    std::unordered_map<std::string, int> textureIndices;
    for (size_t e = 0; e < map.entities.size(); ++e) {
        const MapEntity& entity = map.entities[e];
        for (const MapBrush& mapBrush : entity.brushes) {
            brushes.mapFaces += static_cast<int>(mapBrush.faces.size());
        }
        BrushRole entityBrushRole = BrushRole::Structure;
        if (!entityRole(entity.className(), entityBrushRole)) {
            continue;
        }
        for (const MapBrush& mapBrush : entity.brushes) {
            const bool tool =
                std::any_of(mapBrush.faces.begin(), mapBrush.faces.end(),
                            [](const MapFace& f) { return toolBrushTexture(f.texture); });
            if (tool) {
                continue;
            }
            LevelBrush brush;
            brush.entity = static_cast<int>(e);
            brush.role = entityBrushRole;
            // A brush of hidden sides only seals the level, as a detail brush does, and like
            // one it hides nothing: what lies behind it is still drawn and seen.
            if (brush.role == BrushRole::Structure &&
                std::all_of(mapBrush.faces.begin(), mapBrush.faces.end(),
                            [](const MapFace& f) { return hiddenTexture(f.texture); })) {
                brush.role = BrushRole::Detail;
            }
            if (std::any_of(mapBrush.faces.begin(), mapBrush.faces.end(),
                            [](const MapFace& f) { return liquidTexture(f.texture); })) {
                brush.role = BrushRole::Liquid;
            }
            brush.group = entityBrushRole == BrushRole::Model ? static_cast<int>(e) + 1 : 0;
            for (const MapFace& face : mapBrush.faces) {
                const Vector3d normal =
                    cross(face.points[2] - face.points[0], face.points[1] - face.points[0]);
                BrushSide side;
                side.plane =
                    brushes.planes.findPlane(normal, dot(normalized(normal), face.points[0]));
                if (std::any_of(brush.sides.begin(), brush.sides.end(),
                                [&](const BrushSide& s) { return s.plane == side.plane; })) {
                    continue;
                }
                side.texture = textureIndex(brushes, textureIndices, face.texture);
                side.axes = textureAxes(face, brushes.planes[side.plane].normal);
                side.drawn = !hiddenTexture(face.texture);
                brush.sides.push_back(std::move(side));
            }
            if (!buildWindings(brush, brushes.planes)) {
                messages.push_back({false, map.name + ":" + std::to_string(mapBrush.location.line) +
                                               ":" + std::to_string(mapBrush.location.column) +
                                               ": brush has no volume; the brush is skipped"});
                continue;
            }
            brushes.brushes.push_back(std::move(brush));
        }
    }
}
