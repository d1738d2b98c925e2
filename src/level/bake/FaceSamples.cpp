#include "level/bake/FaceSamples.h"

#include "level/ThreadPool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

// A lumel samples the face this far inside its edges (map units): a lumel on the edge where a
// wall stands would otherwise look out of the wall.
constexpr double EDGE_INSET = 1.0;
// Passes that push a lumel's sample inside the face's edges before the face's middle is taken.
constexpr int INSET_PASSES = 4;
// A grid edge this close to a whole number of lumels is taken as that number.
constexpr double GRID_SNAP = 1e-6;
// A corner this close (map units) to another face of its entity is shared with it, for phong.
constexpr double SHARED_CORNER = 0.05;
// Faces of a phong entity are found near each other through cubes of this size (map units), or
// larger for an entity with larger faces: each face touches at most a few cubes along an axis.
constexpr double PHONG_CELL = 128.0;
constexpr double PHONG_CELLS_PER_FACE = 4.0;
// The most lumels a level gets, about six times what e3m4.map has at the default spacing: past
// it every face's spacing is doubled, so that a tiny "_world_units_per_luxel" cannot ask for
// more memory than the bake may take.
constexpr long long MAX_LEVEL_LUMELS = 4'000'000;
// Doubling a spacing this many times takes any face of a level to a lumel or two.
constexpr int MOST_DOUBLINGS = 24;

// A face's edges on its plane, for keeping samples inside: inward unit normal (nu, nv) and the
// offset, so that nu · a + nv · b − offset is the distance inside the edge.
struct FaceEdge {
    double nu;
    double nv;
    double offset;
};

struct Outline {
    std::vector<FaceEdge> edges;
    // The face's middle in grid coordinates (map units from the origin along u and v).
    double middleA = 0.0;
    double middleB = 0.0;
};

// The grid of lumels on the face's plane along the two axes the normal is farthest from,
// aligned with the whole plane so that neighbouring faces on it share their lumel positions.
FaceLightmap layOutGrid(const CompiledLevel& level, const CompiledFace& face, double spacing) {
    FaceLightmap lightmap;
    const LevelPlane& plane = level.planes[face.plane];
    const Vector3d& n = plane.normal;
    planeAxes(n, lightmap.u, lightmap.v);

    double uMin = std::numeric_limits<double>::infinity();
    double uMax = -uMin;
    double vMin = uMin;
    double vMax = -uMin;
    for (const Vector3d& p : face.winding.points) {
        uMin = std::fmin(uMin, dot(p, lightmap.u));
        uMax = std::fmax(uMax, dot(p, lightmap.u));
        vMin = std::fmin(vMin, dot(p, lightmap.v));
        vMax = std::fmax(vMax, dot(p, lightmap.v));
    }
    double i0 = 0.0;
    double j0 = 0.0;
    while (true) {
        i0 = std::floor(uMin / spacing + GRID_SNAP);
        j0 = std::floor(vMin / spacing + GRID_SNAP);
        const double i1 = std::ceil(uMax / spacing - GRID_SNAP);
        const double j1 = std::ceil(vMax / spacing - GRID_SNAP);
        const double room = LIGHTMAP_PAGE_SIZE - 2 * LIGHTMAP_BORDER;
        if (i1 - i0 + 1 <= room && j1 - j0 + 1 <= room) {
            lightmap.width = static_cast<int>(std::fmax(1.0, i1 - i0 + 1));
            lightmap.height = static_cast<int>(std::fmax(1.0, j1 - j0 + 1));
            break;
        }
        spacing *= 2.0;
    }
    lightmap.spacing = spacing;
    lightmap.origin =
        n * plane.distance + lightmap.u * (i0 * spacing) + lightmap.v * (j0 * spacing);
    return lightmap;
}

Outline outlineOf(const CompiledFace& face, const FaceLightmap& lightmap) {
    Outline outline;
    const std::vector<Vector3d>& points = face.winding.points;
    const size_t count = points.size();
    for (size_t k = 0; k < count; ++k) {
        const Vector3d from = points[k] - lightmap.origin;
        const Vector3d to = points[(k + 1) % count] - lightmap.origin;
        const double fa = dot(from, lightmap.u);
        const double fb = dot(from, lightmap.v);
        const double ea = dot(to, lightmap.u) - fa;
        const double eb = dot(to, lightmap.v) - fb;
        const double edgeLength = std::hypot(ea, eb);
        if (edgeLength == 0.0) {
            continue;
        }
        // Counter-clockwise seen from the front, and u × v is the normal: inside is on the left.
        const double nu = -eb / edgeLength;
        const double nv = ea / edgeLength;
        outline.edges.push_back({nu, nv, nu * fa + nv * fb});
        outline.middleA += fa;
        outline.middleB += fb;
    }
    outline.middleA /= static_cast<double>(count);
    outline.middleB /= static_cast<double>(count);
    return outline;
}

// The lumel's sample point on the face, in grid coordinates: the lumel itself when it lies
// EDGE_INSET inside every edge, else pushed in; the face's middle for a face too thin for that.
void sampleInside(const Outline& outline, double& a, double& b) {
    for (int pass = 0; pass < INSET_PASSES; ++pass) {
        bool moved = false;
        for (const FaceEdge& edge : outline.edges) {
            const double inside = edge.nu * a + edge.nv * b - edge.offset;
            if (inside < EDGE_INSET) {
                a += edge.nu * (EDGE_INSET - inside);
                b += edge.nv * (EDGE_INSET - inside);
                moved = true;
            }
        }
        if (!moved) {
            return;
        }
    }
    for (const FaceEdge& edge : outline.edges) {
        if (edge.nu * a + edge.nv * b - edge.offset < 0.0) {
            a = outline.middleA;
            b = outline.middleB;
            return;
        }
    }
}

// ---- Phong ----

bool touches(const CompiledLevel& level, const CompiledFace& face, const Vector3d& point) {
    const LevelPlane& plane = level.planes[face.plane];
    if (std::fabs(planeDistance(plane, point)) > SHARED_CORNER) {
        return false;
    }
    const std::vector<Vector3d>& points = face.winding.points;
    for (size_t k = 0; k < points.size(); ++k) {
        const Vector3d edge = points[(k + 1) % points.size()] - points[k];
        const double edgeLength = length(edge);
        if (edgeLength > 0.0 &&
            dot(cross(plane.normal, edge), point - points[k]) < -SHARED_CORNER * edgeLength) {
            return false;
        }
    }
    return true;
}

// The faces of one phong entity by the cubes their boxes touch.
struct FaceCells {
    double size = PHONG_CELL;
    std::unordered_map<long long, std::vector<int>> cells;
};

// Calls visit(key) for the key of every cube the box touches. Cube coordinates stay within
// ±2^20: the level lies within ±MAP_NUMBER_LIMIT.
template <typename Visit> void forCells(const FaceCells& cells, const Bounds& box, Visit&& visit) {
    constexpr long long BIAS = 1LL << 20;
    const auto cell = [&cells](double value) {
        return static_cast<long long>(std::floor(value / cells.size)) + BIAS;
    };
    for (long long x = cell(box.mins.x - SHARED_CORNER); x <= cell(box.maxs.x + SHARED_CORNER);
         ++x) {
        for (long long y = cell(box.mins.y - SHARED_CORNER); y <= cell(box.maxs.y + SHARED_CORNER);
             ++y) {
            for (long long z = cell(box.mins.z - SHARED_CORNER);
                 z <= cell(box.maxs.z + SHARED_CORNER); ++z) {
                visit((x << 42) | (y << 21) | z);
            }
        }
    }
}

// The normal at each corner of the face: the sum of the normals of the planes of its entity's
// faces that meet there within the entity's phong angle.
std::vector<Vector3d> cornerNormals(const CompiledLevel& level, const std::vector<FaceSamples>& all,
                                    const FaceCells& cells, int self, double minimumCos) {
    const FaceSamples& face = all[static_cast<size_t>(self)];
    const Bounds& bounds = face.bounds;
    std::vector<int> candidates;
    forCells(cells, bounds, [&](long long key) {
        const auto found = cells.cells.find(key);
        if (found != cells.cells.end()) {
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
        }
    });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<int> near;
    for (const int g : candidates) {
        const FaceSamples& other = all[static_cast<size_t>(g)];
        if (other.face->plane != face.face->plane && dot(other.normal, face.normal) >= minimumCos &&
            other.bounds.overlaps(bounds, SHARED_CORNER)) {
            near.push_back(g);
        }
    }
    std::vector<Vector3d> normals;
    for (const Vector3d& corner : face.face->winding.points) {
        Vector3d sum = face.normal;
        std::vector<int> planes{face.face->plane};
        for (const int g : near) {
            const FaceSamples& other = all[static_cast<size_t>(g)];
            if (std::find(planes.begin(), planes.end(), other.face->plane) == planes.end() &&
                touches(level, *other.face, corner)) {
                planes.push_back(other.face->plane);
                sum += other.normal;
            }
        }
        normals.push_back(normalized(sum));
    }
    return normals;
}

// The corners' normals blended at the point (grid coordinates) across the face's fan of
// triangles.
Vector3d blendedNormal(const FaceSamples& face, const std::vector<Vector3d>& corners, double a,
                       double b) {
    const std::vector<Vector3d>& points = face.face->winding.points;
    const auto flat = [&](size_t k, double& x, double& y) {
        x = dot(points[k] - face.lightmap.origin, face.lightmap.u);
        y = dot(points[k] - face.lightmap.origin, face.lightmap.v);
    };
    double x0 = 0.0;
    double y0 = 0.0;
    flat(0, x0, y0);
    for (size_t k = 1; k + 1 < points.size(); ++k) {
        double x1 = 0.0;
        double y1 = 0.0;
        double x2 = 0.0;
        double y2 = 0.0;
        flat(k, x1, y1);
        flat(k + 1, x2, y2);
        const double area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
        if (area == 0.0) {
            continue;
        }
        const double w1 = ((a - x0) * (y2 - y0) - (x2 - x0) * (b - y0)) / area;
        const double w2 = ((x1 - x0) * (b - y0) - (a - x0) * (y1 - y0)) / area;
        const double w0 = 1.0 - w1 - w2;
        const double slack = -1e-6;
        if (w0 >= slack && w1 >= slack && w2 >= slack) {
            return normalized(corners[0] * w0 + corners[k] * w1 + corners[k + 1] * w2);
        }
    }
    return face.normal;
}

void blendPhongNormals(const CompiledLevel& level, const LightKeys& keys,
                       std::vector<FaceSamples>& faces) {
    // The phong faces, and each phong entity's faces by cube.
    std::vector<int> phong;
    std::vector<FaceCells> entities(keys.entities.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        const int entity = faces[f].face->entity;
        if (!entityLighting(keys, entity).phong) {
            continue;
        }
        phong.push_back(static_cast<int>(f));
        const Vector3d extent = faces[f].bounds.maxs - faces[f].bounds.mins;
        FaceCells& cells = entities[static_cast<size_t>(entity)];
        cells.size = std::fmax(cells.size, std::fmax(extent.x, std::fmax(extent.y, extent.z)) /
                                               PHONG_CELLS_PER_FACE);
    }
    for (const int f : phong) {
        const FaceSamples& face = faces[static_cast<size_t>(f)];
        FaceCells& cells = entities[static_cast<size_t>(face.face->entity)];
        forCells(cells, face.bounds, [&](long long key) { cells.cells[key].push_back(f); });
    }
    std::vector<std::vector<Vector3d>> corners(phong.size());
    parallelFor(static_cast<int>(phong.size()), [&](int p) {
        const int f = phong[static_cast<size_t>(p)];
        const size_t entity = static_cast<size_t>(faces[static_cast<size_t>(f)].face->entity);
        const double minimumCos =
            std::cos(keys.entities[entity].phongAngle * std::numbers::pi / 180.0) - 1e-9;
        corners[static_cast<size_t>(p)] =
            cornerNormals(level, faces, entities[entity], f, minimumCos);
    });
    parallelFor(static_cast<int>(phong.size()), [&](int p) {
        FaceSamples& face = faces[static_cast<size_t>(phong[static_cast<size_t>(p)])];
        const std::vector<Vector3d>& normals = corners[static_cast<size_t>(p)];
        if (std::all_of(normals.begin(), normals.end(),
                        [&](const Vector3d& n) { return dot(n, face.normal) > 1.0 - 1e-12; })) {
            return;
        }
        face.normals.resize(face.points.size());
        const FaceLightmap& lightmap = face.lightmap;
        for (size_t k = 0; k < face.points.size(); ++k) {
            const Vector3d onFace = face.points[k] - face.normal * SURFACE_OFFSET;
            const Vector3d offset = onFace - lightmap.origin;
            face.normals[k] =
                blendedNormal(face, normals, dot(offset, lightmap.u), dot(offset, lightmap.v));
        }
    });
}

} // namespace

void planeAxes(const Vector3d& normal, Vector3d& u, Vector3d& v) {
    const double ax = std::fabs(normal.x);
    const double ay = std::fabs(normal.y);
    const double az = std::fabs(normal.z);
    const Vector3d first = ax >= ay && ax >= az ? Vector3d{0, 1, 0} : Vector3d{1, 0, 0};
    u = normalized(first - normal * dot(first, normal));
    v = cross(normal, u);
}

std::vector<FaceSamples> layOutFaces(const CompiledLevel& level, const LightKeys& keys) {
    std::vector<FaceSamples> faces;
    size_t count = 0;
    for (const CompiledLeaf& leaf : level.leaves) {
        count += leaf.faces.size();
    }
    faces.reserve(count);
    for (size_t l = 0; l < level.leaves.size(); ++l) {
        const std::vector<CompiledFace>& leafFaces = level.leaves[l].faces;
        for (size_t f = 0; f < leafFaces.size(); ++f) {
            if (!leafFaces[f].winding.empty() &&
                !isUnlit(level.surfaces[leafFaces[f].texture].kind)) {
                FaceSamples& face = faces.emplace_back();
                face.face = &leafFaces[f];
                face.leaf = static_cast<int>(l);
                face.index = static_cast<int>(f);
            }
        }
    }
    // The spacings asked for, coarsened as a whole while the level would have too many lumels
    // (a level of more faces than that keeps one lumel or so a face).
    for (int doublings = 0; doublings <= MOST_DOUBLINGS; ++doublings) {
        const double coarsen = std::ldexp(1.0, doublings);
        parallelFor(static_cast<int>(faces.size()), [&](int i) {
            FaceSamples& face = faces[static_cast<size_t>(i)];
            const EntityLighting& entity = entityLighting(keys, face.face->entity);
            face.lightmap =
                layOutGrid(level, *face.face,
                           entity.unitsPerLuxel.value_or(keys.settings.unitsPerLuxel) * coarsen);
        });
        long long lumels = 0;
        for (const FaceSamples& face : faces) {
            lumels += static_cast<long long>(face.lightmap.width) * face.lightmap.height;
        }
        if (lumels <= MAX_LEVEL_LUMELS) {
            break;
        }
    }
    parallelFor(static_cast<int>(faces.size()), [&](int i) {
        FaceSamples& face = faces[static_cast<size_t>(i)];
        face.normal = level.planes[face.face->plane].normal;
        face.bounds = face.face->winding.bounds();
        const Outline outline = outlineOf(*face.face, face.lightmap);
        const FaceLightmap& lightmap = face.lightmap;
        face.points.reserve(static_cast<size_t>(lightmap.width) * lightmap.height);
        for (int j = 0; j < lightmap.height; ++j) {
            for (int k = 0; k < lightmap.width; ++k) {
                double a = k * lightmap.spacing;
                double b = j * lightmap.spacing;
                sampleInside(outline, a, b);
                face.points.push_back(lightmap.origin + lightmap.u * a + lightmap.v * b +
                                      face.normal * SURFACE_OFFSET);
            }
        }
    });
    blendPhongNormals(level, keys, faces);
    return faces;
}
