/*
 * Gives a triangle's three vertices one normal, recomputed from their current positions.
 */
#include "world/Polygon.h"

void Polygon::computeNormal() {
    const Vector n = faceNormal();
    for (Vertex& vertex : vertices) {
        vertex.normal = n;
    }
}
