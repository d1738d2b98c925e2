#include "render/Frustum.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Column 3 plus sign times column n of the clip matrix (column-major), normalised.
FrustumPlane combineColumns(const float* clip, int n, float sign) {
    FrustumPlane plane;
    plane.a = clip[3] + sign * clip[n];
    plane.b = clip[7] + sign * clip[4 + n];
    plane.c = clip[11] + sign * clip[8 + n];
    plane.d = clip[15] + sign * clip[12 + n];
    // A valid perspective projection never gives a zero normal.
    const float s = 1.0f / std::sqrt(plane.a * plane.a + plane.b * plane.b + plane.c * plane.c);
    plane.a *= s;
    plane.b *= s;
    plane.c *= s;
    plane.d *= s;
    return plane;
}

} // namespace

void updateFrustum(Frustum& frustum) {
    float projection[16];
    float modelview[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    // clip = projection · modelview, column-major: world coordinates to clip coordinates.
    float clip[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            clip[4 * i + j] = modelview[4 * i] * projection[j] +
                              modelview[4 * i + 1] * projection[4 + j] +
                              modelview[4 * i + 2] * projection[8 + j] +
                              modelview[4 * i + 3] * projection[12 + j];
        }
    }

    frustum.planes[FRUSTUM_RIGHT] = combineColumns(clip, 0, -1.0f);
    frustum.planes[FRUSTUM_LEFT] = combineColumns(clip, 0, 1.0f);
    frustum.planes[FRUSTUM_BOTTOM] = combineColumns(clip, 1, 1.0f);
    frustum.planes[FRUSTUM_TOP] = combineColumns(clip, 1, -1.0f);
    frustum.planes[FRUSTUM_FAR] = combineColumns(clip, 2, -1.0f);
    frustum.planes[FRUSTUM_NEAR] = combineColumns(clip, 2, 1.0f);
}

float planeDistance(const FrustumPlane& plane, Vector point) {
    return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d;
}

bool pointInFrustum(const Frustum& frustum, Vector point) {
    for (const FrustumPlane& plane : frustum.planes) {
        if (planeDistance(plane, point) < 0.0f) {
            return false;
        }
    }
    return true;
}

bool boxInFrustum(const Frustum& frustum, Vector boxMin, Vector boxMax) {
    for (const FrustumPlane& plane : frustum.planes) {
        // The corner furthest along the plane's normal: if even it is outside, all are.
        const Vector corner(plane.a >= 0.0f ? boxMax.x : boxMin.x,
                            plane.b >= 0.0f ? boxMax.y : boxMin.y,
                            plane.c >= 0.0f ? boxMax.z : boxMin.z);
        if (planeDistance(plane, corner) < 0.0f) {
            return false;
        }
    }
    return true;
}
