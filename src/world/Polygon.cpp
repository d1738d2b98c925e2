#include "world/Polygon.h"

Vector Polygon::faceNormal() const {
    const Vector a = vertices[1].position - vertices[0].position;
    const Vector b = vertices[2].position - vertices[0].position;
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void Polygon::computeNormal() {
    const Vector n = faceNormal();
    for (Vertex& vertex : vertices) {
        vertex.normal = n;
    }
}
