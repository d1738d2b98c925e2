#include "level/Csg.h"

#include "level/BoxTree.h"
#include "level/ThreadPool.h"

#include <algorithm>

namespace {

bool clips(const LevelBrush& cutter, const LevelBrush& brush, CsgUse use) {
    if (cutter.group != brush.group) {
        return false;
    }
    // For drawing, detail brushes leave the faces they touch whole: they cut only each other,
    // within their entity.
    if (cutter.role == BrushRole::Detail && use == CsgUse::Drawing) {
        return brush.role == BrushRole::Detail && brush.entity == cutter.entity;
    }
    // Liquids are seen through: they cut only each other.
    return cutter.role != BrushRole::Liquid || brush.role == BrushRole::Liquid;
}

// Cuts the piece by the cutter brush: the parts outside it go to kept, the part inside is
// dropped. plane is the piece's plane; earlier tells whether its brush comes before the cutter.
void cutByBrush(Winding piece, int plane, bool earlier, const LevelBrush& cutter,
                const PlaneTable& planes, std::vector<Winding>& kept) {
    Winding front;
    Winding back;
    for (const BrushSide& side : cutter.sides) {
        if (side.plane == plane) {
            if (earlier) {
                kept.push_back(std::move(piece));
                return;
            }
            continue;
        }
        if (side.plane == (plane ^ 1)) {
            continue;
        }
        splitWinding(piece, planes[side.plane], ON_EPSILON, front, back);
        if (!front.empty()) {
            kept.push_back(std::move(front));
        }
        if (back.empty()) {
            return;
        }
        piece = std::move(back);
    }
}

std::vector<LevelFace> brushFaces(const LevelBrushes& brushes, const BoxTree& boxes, int index,
                                  CsgUse use) {
    const LevelBrush& brush = brushes.brushes[index];
    std::vector<int> cutters;
    boxes.forEach([&](const Bounds& box) { return box.overlaps(brush.bounds, ON_EPSILON); },
                  [&](int other) {
                      const LevelBrush& cutter = brushes.brushes[other];
                      if (other != index && clips(cutter, brush, use) &&
                          cutter.bounds.overlaps(brush.bounds, ON_EPSILON)) {
                          cutters.push_back(other);
                      }
                  });
    // Cut in the order of the map, whatever order the tree finds them in.
    std::sort(cutters.begin(), cutters.end());
    std::vector<LevelFace> faces;
    std::vector<Winding> pieces;
    std::vector<Winding> kept;
    for (int s = 0; s < static_cast<int>(brush.sides.size()); ++s) {
        const BrushSide& side = brush.sides[s];
        pieces.assign(1, side.winding);
        for (const int other : cutters) {
            const LevelBrush& cutter = brushes.brushes[other];
            // For drawing, a detail side in the plane of another brush's side gives way to it.
            const bool earlier =
                index < other && (use == CsgUse::Tree || brush.role != BrushRole::Detail ||
                                  cutter.role == BrushRole::Detail);
            kept.clear();
            for (Winding& piece : pieces) {
                if (!piece.bounds().overlaps(cutter.bounds, ON_EPSILON)) {
                    kept.push_back(std::move(piece));
                    continue;
                }
                cutByBrush(std::move(piece), side.plane, earlier, cutter, brushes.planes, kept);
            }
            pieces.swap(kept);
            if (pieces.empty()) {
                break;
            }
        }
        for (Winding& piece : pieces) {
            faces.push_back({std::move(piece), side.plane, index, s});
        }
    }
    return faces;
}

} // namespace

std::vector<LevelFace> csgFaces(const LevelBrushes& brushes, CsgUse use) {
    const int count = static_cast<int>(brushes.brushes.size());
    std::vector<Bounds> bounds;
    bounds.reserve(brushes.brushes.size());
    for (const LevelBrush& brush : brushes.brushes) {
        bounds.push_back(brush.bounds);
    }
    const BoxTree boxes(bounds);
    std::vector<std::vector<LevelFace>> perBrush(count);
    parallelFor(count, [&](int i) { perBrush[i] = brushFaces(brushes, boxes, i, use); });
    std::vector<LevelFace> faces;
    for (std::vector<LevelFace>& list : perBrush) {
        for (LevelFace& face : list) {
            faces.push_back(std::move(face));
        }
    }
    return faces;
}
