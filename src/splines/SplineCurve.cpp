#include "splines/SplineCurve.h"

void makeKnots(int* knots, int n, int t) {
    for (int i = 0; i <= n + t; ++i) {
        if (i < t) {
            knots[i] = 0;
        } else if (i > n) {
            knots[i] = n - t + 2;
        } else {
            knots[i] = i - t + 1;
        }
    }
}

float basis(int k, int t, const int* knots, float u) {
    const float a = static_cast<float>(knots[k]);
    const float b = static_cast<float>(knots[k + 1]);
    if (t == 1) {
        return a <= u && u < b ? 1.0f : 0.0f;
    }
    const float c = static_cast<float>(knots[k + t - 1]);
    const float d = static_cast<float>(knots[k + t]);
    // An empty span has no term: this is also what keeps every division away from zero.
    if (c == a && d == b) {
        return 0.0f;
    }
    if (c == a) {
        return ((d - u) / (d - b)) * basis(k + 1, t - 1, knots, u);
    }
    if (d == b) {
        return ((u - a) / (c - a)) * basis(k, t - 1, knots, u);
    }
    const float falling = ((d - u) / (d - b)) * basis(k + 1, t - 1, knots, u);
    return falling + ((u - a) / (c - a)) * basis(k, t - 1, knots, u);
}

Vector curvePoint(const int* knots, int n, int t, float u, const Vector* controlPoints) {
    Vector point;
    for (int k = 0; k <= n; ++k) {
        const float weight = basis(k, t, knots, u);
        point.x += weight * controlPoints[k].x;
        point.y += weight * controlPoints[k].y;
        point.z += weight * controlPoints[k].z;
    }
    return point;
}

Vector splinePosition(Spline& spline, float elapsed) {
    if (!splineFits(spline)) {
        return spline.controlPoints != nullptr ? spline.controlPoints[0] : Vector();
    }
    const int n = spline.lastIndex;
    const int t = spline.order;
    const float duration = spline.endTime - spline.startTime;

    if (elapsed <= spline.windowStart) {
        return spline.controlPoints[0];
    }
    if (elapsed >= spline.windowEnd) {
        if (spline.loop) {
            spline.windowStart = elapsed;
            spline.windowEnd = elapsed + duration;
        }
        return spline.controlPoints[n];
    }

    const float range = static_cast<float>(n - t + 2);
    const float u = (1.0f / (duration / (elapsed - spline.windowStart))) * range;
    // Rounding can put u on the end of the range just before the window closes. Every basis
    // interval is open there, so all weights would be 0 and the point would jump to the origin.
    if (range > 0.0f && u >= range) {
        return spline.controlPoints[n];
    }
    int knots[MAX_KNOTS] = {};
    makeKnots(knots, n, t);
    return curvePoint(knots, n, t, u, spline.controlPoints.get());
}
