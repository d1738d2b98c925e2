// The records every surface and portal of the world is made of: textured triangles of vertices.
// A face normal is (P1 − P0) × (P2 − P0), never normalised: its length is twice the area, and
// the plane tests use it as it is.
#pragma once

#include "geometry/Plane.h"
#include "geometry/Vertex.h"

struct Polygon {
    float scaleU;
    float scaleV;
    float shiftU;
    float shiftV;
    // Degrees about the texture-space z axis.
    float rotation;
    // OpenGL texture name copied from the texture table.
    unsigned int texture;
    int vertexCount = 3;
    Vertex vertices[3];

    // Writes the face normal into all three vertices; call after any position changes.
    void computeNormal();
    Vector faceNormal() const {
        const Vector a = vertices[1].position - vertices[0].position;
        const Vector b = vertices[2].position - vertices[0].position;
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Vertex 0 and the face normal.
    Plane plane() const { return {faceNormal(), vertices[0].position}; }
};
