// Segments through a compiled level for the light kinds: where a segment ends on its way from a
// lumel to a light, the sky or another surface.
#pragma once

#include "level/LevelCompiler.h"
#include "level/bake/LightKeys.h"

#include <cstdint>
#include <vector>

// A node of the level's tree as the trace reads it: its plane beside its children, so that a walk
// down the tree reads one record per node.
struct TraceNode {
    Vector3d normal;
    double distance = 0.0;
    // As LevelPlane::type.
    int type = 3;
    int children[2] = {0, 0};
};

// What the bake traces against: the level's tree, whose solid and detail leaves stop light, and
// the brushes of the entities that cast shadows although they are not solid in the tree.
struct BakeScene {
    const CompiledLevel* level = nullptr;
    std::vector<TraceNode> nodes;
    // By leaf: 1 when it stops light.
    std::vector<std::uint8_t> stops;
    std::vector<const CompiledBrush*> shadowBrushes;
    // The box of the level's open leaves: a segment that ends beyond it has left the level.
    Bounds open;
};

BakeScene makeBakeScene(const CompiledLevel& level, const LightKeys& keys);

// Open: the segment reached `to`. Solid: it entered a solid leaf, a detail leaf or a shadow
// brush. Sky: it first entered solid through a sky face. Void: it reached `to` beyond the
// level's open leaves (through a leak).
enum class TraceEnd { Open, Solid, Sky, Void };

TraceEnd traceSegment(const BakeScene& scene, const Vector3d& from, const Vector3d& to);

// Whether nothing stops the segment: the test of a light's path, without the search for sky.
bool segmentOpen(const BakeScene& scene, const Vector3d& from, const Vector3d& to);

// The deepest node of the tree (or the leaf, as −1 − leaf) above which every plane has all of
// the points well to one side: a segment between two points of their convex hull goes down to
// it whatever its ends, so that its trace may start there. For the many segments between a
// light and the lumels of one face.
int hullNode(const BakeScene& scene, const std::vector<Vector3d>& points);

// segmentOpen for a segment within the hull of the points hullNode gave the node for.
bool segmentOpenBelow(const BakeScene& scene, int node, const Vector3d& from, const Vector3d& to);
