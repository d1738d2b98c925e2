#include "level/Brushes.h"

#include "level/EntityKeys.h"

#include "level/SurfaceKind.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace {

// Half the side of the square each face starts from: beyond any point the reader accepts.
constexpr double BASE_RADIUS = 4.0 * MAP_NUMBER_LIMIT;

// Ignores case in the text only: the prefix is compared as it stands, so it must be given in lower
// case.
bool startsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The cast is needed because std::tolower is undefined for negative values, which a plain
        // char holds for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// What a brush's textures make of it, before its entity's role.
enum class BrushUse { Level, Hidden, Liquid, Clip, Tool };

BrushUse brushUse(const MapBrush& brush) {
    bool clip = false;
    bool liquid = false;
    bool hidden = true;
    for (const MapFace& face : brush.faces) {
        const SurfaceKind kind = classifySurface(face.texture).kind;
        if (kind == SurfaceKind::Tool) {
            // Monsters' clips, triggers and the compiler's own tools take no part at all.
            if (!isPlayerClip(face.texture)) {
                return BrushUse::Tool;
            }
            clip = true;
        }
        liquid = liquid || isLiquid(kind);
        hidden = hidden && kind == SurfaceKind::Hidden;
    }
    if (clip) {
        return BrushUse::Clip;
    }
    if (liquid) {
        return BrushUse::Liquid;
    }
    return hidden ? BrushUse::Hidden : BrushUse::Level;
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
    if (className == "func_detail_illusionary") {
        role = BrushRole::Illusionary;
        return true;
    }
    if (startsWith(className, "func_")) {
        role = BrushRole::Model;
        return true;
    }
    return false;
}

// The game removes an entity whose spawnflags hold "not in normal skill" when a single player
// starts the level at normal skill, as its deathmatch-only crates and walls are: the level is
// shown as that player sees it.
constexpr long NOT_IN_NORMAL_SKILL = 512;

bool leftOutOfNormalSkill(const MapEntity& entity) {
    const std::optional<double> flags = entityNumber(entity, "spawnflags");
    return flags && *flags >= 0 && (static_cast<long>(*flags) & NOT_IN_NORMAL_SKILL) != 0;
}

// The u and v of each entry have exactly one non-zero component; textureAxes relies on this to
// find the two axes to rotate in.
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
    // Sine and cosine from std::sin and std::cos are slightly off at right angles (the cosine of
    // 90° comes out near 6e-17), which would tilt axes that should stay aligned. Other angles, -90
    // and 450 among them, take the computed path.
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
    // Both results are computed before either is stored, since each needs both old components.
    const double ns = cosine * v[s] - sine * v[t];
    const double nt = sine * v[s] + cosine * v[t];
    setComponent(v, s, ns);
    setComponent(v, t, nt);
    return v;
}

int textureIndex(LevelBrushes& brushes, std::unordered_map<std::string, int>& index,
                 const std::string& name) {
    // emplace leaves an existing entry alone, so a known name returns its old index; a new one
    // gets the index its push_back is about to fill. Names differing only in case stay separate.
    const auto [it, added] = index.emplace(name, static_cast<int>(brushes.textures.size()));
    if (added) {
        brushes.textures.push_back(name);
    }
    return it->second;
}

// How far from the origin a corner of a closed brush can lie: every corner of a brush whose
// points the reader accepted lies within √3 · MAP_NUMBER_LIMIT unless its faces meet at a
// sliver, while a winding still touching the square it was cut from reaches BASE_RADIUS.
constexpr double BRUSH_REACH = 2.0 * MAP_NUMBER_LIMIT;

// The distance from centre to the winding's farthest point.
double reach(const Winding& winding, const Vector3d& centre) {
    double radius = 0.0;
    for (const Vector3d& p : winding.points) {
        radius = std::fmax(radius, length(p - centre));
    }
    return radius;
}

// Keeps the part of the winding in front of the plane, after a test against the sphere around
// the winding that gives the same answer whenever it decides: most of a many-sided brush's
// planes miss most of its sides.
void clipBySphere(Winding& winding, Vector3d& centre, double& radius, const LevelPlane& plane) {
    const double d = planeDistance(plane, centre);
    if (d > radius + ON_EPSILON) {
        return;
    }
    if (d < -radius - ON_EPSILON) {
        winding.points.clear();
        return;
    }
    clipWinding(winding, plane);
    centre = winding.centre();
    radius = reach(winding, centre);
}

// Cutting a brush's sides by each other costs the square of their number: a brush of more faces
// than this, far more than editors make, would cost seconds on its own.
constexpr size_t MAX_BRUSH_FACES = 10000;

// A side of a brush of more sides than this is cut first by the NEAREST_SIDES sides whose
// normals lie closest to its own, its neighbours on a rounded brush: the square it starts from
// shrinks to its size at once, and the sphere test then settles almost every other side. Brushes
// as editors make them have fewer sides and are cut in the order of their faces.
constexpr size_t MANY_SIDES = 64;
constexpr size_t NEAREST_SIDES = 16;

enum class BrushShape { Closed, NoVolume, Open };

// The side windings of the brush and whether they enclose a finite volume.
BrushShape buildWindings(LevelBrush& brush, const PlaneTable& planes) {
    const size_t count = brush.sides.size();
    std::vector<std::pair<double, size_t>> nearest;
    for (size_t s = 0; s < count; ++s) {
        BrushSide& side = brush.sides[s];
        const LevelPlane& plane = planes[side.plane];
        side.winding = baseWinding(plane, plane.normal * plane.distance, BASE_RADIUS);
        Vector3d centre = side.winding.centre();
        double radius = reach(side.winding, centre);
        nearest.clear();
        if (count > MANY_SIDES) {
            for (size_t o = 0; o < count; ++o) {
                if (o != s) {
                    nearest.emplace_back(-dot(plane.normal, planes[brush.sides[o].plane].normal),
                                         o);
                }
            }
            const auto end = nearest.begin() + static_cast<long>(NEAREST_SIDES);
            std::nth_element(nearest.begin(), end, nearest.end());
            nearest.resize(NEAREST_SIDES);
            std::sort(nearest.begin(), nearest.end());
        }
        for (const auto& [closeness, o] : nearest) {
            clipBySphere(side.winding, centre, radius, planes[brush.sides[o].plane ^ 1]);
        }
        for (const BrushSide& other : brush.sides) {
            if (&other == &side || side.winding.empty()) {
                continue;
            }
            // The brush lies behind each of its planes.
            clipBySphere(side.winding, centre, radius, planes[other.plane ^ 1]);
        }
    }
    std::erase_if(brush.sides, [](const BrushSide& side) { return side.winding.empty(); });
    if (brush.sides.size() < 4) {
        return BrushShape::NoVolume;
    }
    for (const BrushSide& side : brush.sides) {
        for (const Vector3d& p : side.winding.points) {
            if (length(p) > BRUSH_REACH) {
                return BrushShape::Open;
            }
        }
        brush.bounds.add(side.winding.bounds());
    }
    return BrushShape::Closed;
}

} // namespace

TextureAxes textureAxes(const MapFace& face, const Vector3d& normal) {
    TextureAxes axes;
    axes.uOffset = face.uOffset;
    axes.vOffset = face.vOffset;
    // These axes are only divided by the scales; the face's rotation and the normal are not used.
    // Scales must be non-zero in both branches.
    if (face.valveAxes) {
        axes.u = face.uAxis * (1.0 / face.uScale);
        axes.v = face.vAxis * (1.0 / face.vScale);
        return axes;
    }
    int best = 0;
    double bestDot = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double d = dot(normal, QUAKE_AXES[i].normal);
        // The strict comparison lets the first entry win a tie: a slope at exactly 45° between
        // floor and wall takes the floor's axes.
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    const Vector3d u = QUAKE_AXES[best].u;
    const Vector3d v = QUAKE_AXES[best].v;
    const int s = nonZeroAxis(u);
    const int t = nonZeroAxis(v);
    // For a floor with rotation 90 and scale 2, u goes from (1, 0, 0) to (0, 1, 0) and then (0,
    // 0.5, 0), so 64 units along y cover 32 texels.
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
        if (entityBrushRole == BrushRole::Model && leftOutOfNormalSkill(entity)) {
            continue;
        }
        for (const MapBrush& mapBrush : entity.brushes) {
            const BrushUse use = brushUse(mapBrush);
            if (use == BrushUse::Tool) {
                continue;
            }
            const auto skip = [&](const std::string& why) {
                messages.push_back(mapMessage(MessageSeverity::Warning, map.name, mapBrush.location,
                                              why + "; the brush is skipped"));
            };
            if (mapBrush.faces.size() > MAX_BRUSH_FACES) {
                skip("brush has more than " + std::to_string(MAX_BRUSH_FACES) + " faces");
                continue;
            }
            LevelBrush brush;
            brush.entity = static_cast<int>(e);
            brush.role = entityBrushRole;
            // A brush of hidden sides only seals the level, as a detail brush does, and like
            // one it hides nothing: what lies behind it is still drawn and seen.
            if (brush.role == BrushRole::Structure && use == BrushUse::Hidden) {
                brush.role = BrushRole::Detail;
            }
            if (use == BrushUse::Liquid) {
                brush.role = BrushRole::Liquid;
            }
            const bool ownGroup =
                entityBrushRole == BrushRole::Model || entityBrushRole == BrushRole::Illusionary;
            brush.group = ownGroup ? static_cast<int>(e) + 1 : 0;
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
                side.drawn = use != BrushUse::Clip &&
                             classifySurface(face.texture).kind != SurfaceKind::Hidden;
                brush.sides.push_back(std::move(side));
            }
            const BrushShape shape = buildWindings(brush, brushes.planes);
            if (shape != BrushShape::Closed) {
                skip(shape == BrushShape::Open ? "brush is not closed by its faces"
                                               : "brush has no volume");
                continue;
            }
            (use == BrushUse::Clip ? brushes.clips : brushes.brushes).push_back(std::move(brush));
        }
    }
}
