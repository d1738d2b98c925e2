/*
 * Finds where points of a face fall on its lightmap page, by measuring them along the grid's two
 * axes, and does so for the corners of each polygon.
 */
#include "level/bake/Lightmaps.h"

// The face must have a page, as −1 indexes nothing. With face.x 1, spacing 16 and width 64, a
// point 32 units along u gives s = (1 + 2 + 0.5) / 64 = 0.055.
void lightmapCoordinates(const LevelLightmaps& lightmaps, const FaceLightmap& face,
                         const Vector3d& point, float& s, float& t) {
    const LightmapPage& page = lightmaps.pages[face.page];
    const Vector3d offset = point - face.origin;
    // Texel centres lie half a texel in.
    s = static_cast<float>((face.x + dot(offset, face.u) / face.spacing + 0.5) / page.width);
    t = static_cast<float>((face.y + dot(offset, face.v) / face.spacing + 0.5) / page.height);
}

std::vector<std::vector<PolygonLightmap>>
polygonLightmaps(const CompiledLevel& level, const MapWorld& map, const LevelLightmaps& lightmaps) {
    std::vector<std::vector<PolygonLightmap>> result(map.polygonSources.size());
    for (size_t l = 0; l < map.polygonSources.size(); ++l) {
        for (const PolygonSource& source : map.polygonSources[l]) {
            // Added before the page test, so a polygon without a lightmap keeps its index, with
            // page −1.
            PolygonLightmap& polygon = result[l].emplace_back();
            const FaceLightmap& face = lightmaps.faces[l][source.face];
            if (face.page < 0) {
                continue;
            }
            polygon.page = face.page;
            const std::vector<Vector3d>& points = level.leaves[l].faces[source.face].winding.points;
            for (int k = 0; k < 3; ++k) {
                lightmapCoordinates(lightmaps, face, points[static_cast<size_t>(source.corners[k])],
                                    polygon.s[k], polygon.t[k]);
            }
        }
    }
    return result;
}
