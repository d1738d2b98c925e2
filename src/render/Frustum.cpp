#include "render/Frustum.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Column 3 plus sign times column n of the clip matrix (column-major), normalised: the plane
// a·x + b·y + c·z + d = 0, through the point −d·(a, b, c).
inline Plane combineColumns(const float* clip, int n, float sign) {
    float a = clip[3] + sign * clip[n];
    float b = clip[7] + sign * clip[4 + n];
    float c = clip[11] + sign * clip[8 + n];
    float d = clip[15] + sign * clip[12 + n];
    // A valid perspective projection never gives a zero normal.
    const float s = 1.0f / std::sqrt(a * a + b * b + c * c);
    a *= s;
    b *= s;
    c *= s;
    d *= s;
    const Vector normal(a, b, c);
    return {normal, normal * -d};
}

} // namespace

void readClipMatrix(float (&clip)[16]) {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            clip[4 * i + j] = modelview[4 * i] * projection[j] +
                              modelview[4 * i + 1] * projection[4 + j] +
                              modelview[4 * i + 2] * projection[8 + j] +
                              modelview[4 * i + 3] * projection[12 + j];
        }
    }
}

void updateFrustum(Frustum& frustum) {
    float clip[16];
    readClipMatrix(clip);
    frustum.planes[FRUSTUM_RIGHT] = combineColumns(clip, 0, -1.0f);
    frustum.planes[FRUSTUM_LEFT] = combineColumns(clip, 0, 1.0f);
    frustum.planes[FRUSTUM_BOTTOM] = combineColumns(clip, 1, 1.0f);
    frustum.planes[FRUSTUM_TOP] = combineColumns(clip, 1, -1.0f);
    frustum.planes[FRUSTUM_FAR] = combineColumns(clip, 2, -1.0f);
    frustum.planes[FRUSTUM_NEAR] = combineColumns(clip, 2, 1.0f);
}

float planeDistance(const Plane& plane, Vector point) {
    return dotProduct(point - plane.point, plane.normal);
}

bool pointInFrustum(const Frustum& frustum, Vector point) {
    for (const Plane& plane : frustum.planes) {
        if (planeDistance(plane, point) < 0.0f) {
            return false;
        }
    }
    return true;
}

bool boxInFrustum(const Frustum& frustum, Vector boxMin, Vector boxMax) {
    for (const Plane& plane : frustum.planes) {
        // The corner furthest along the plane's normal: if even it is outside, all are.
        const Vector corner(plane.normal.x >= 0.0f ? boxMax.x : boxMin.x,
                            plane.normal.y >= 0.0f ? boxMax.y : boxMin.y,
                            plane.normal.z >= 0.0f ? boxMax.z : boxMin.z);
        if (planeDistance(plane, corner) < 0.0f) {
            return false;
        }
    }
    return true;
}
