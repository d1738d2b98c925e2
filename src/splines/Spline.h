// Camera paths: B-spline curves whose control points and timing come from the spline data file.
// Every spline lives in one keyed list whose keys run 0 … splineCount − 1; the camera rides the
// last spline and looks at another one (or at the light).
#pragma once

#include "containers/LinkedList.h"
#include "math/Vector.h"

#include <memory>

// Storage every spline has for its control points, so lastIndex is at most 99.
inline constexpr int MAX_CONTROL_POINTS = 100;

// Highest order a spline may have. The basis recursion makes about 2^(order − 1) calls per
// control point and every spline is evaluated each frame, so this keeps a ride at a few
// thousand calls per spline; camera paths use orders 2 to 4.
inline constexpr int MAX_SPLINE_ORDER = 10;

struct Spline {
    // The spline's index, 0 … splineCount − 1.
    int key = 0;
    // Degree + 1.
    int order = 0;
    // Index of the last control point: the spline has lastIndex + 1 of them.
    int lastIndex = 0;
    // Number of curve samples; read from the file and kept, nothing uses it.
    int resolution = 0;
    // MAX_CONTROL_POINTS entries, owned by the record.
    std::unique_ptr<Vector[]> controlPoints;
    // Milliseconds after start-up when the first run along the spline begins and ends.
    float startTime = 0.0f;
    float endTime = 0.0f;
    // The current run, in milliseconds after start-up; a looping spline moves it on.
    float windowStart = 0.0f;
    float windowEnd = 0.0f;
    // Read from the file and kept, nothing uses them.
    bool visible = false;
    bool loop = false;
    float colour[3] = {0.0f, 0.0f, 0.0f};

    // 0 when this key is smaller, 1 when it is larger, 2 when they are equal.
    int compare(const Spline& other) const;
};

// True when order and lastIndex are within the limits above: only such splines are evaluated.
bool splineFits(const Spline& spline);

// Everything the spline cameras keep between frames.
struct SplineState {
    LinkedList<Spline> splines;
    int splineCount = 0;
    // The spline the camera rides (the last one loaded), −1 without splines.
    int cameraSpline = -1;
    // The spline the camera looks at; when it is the camera spline, the camera looks at the light.
    int lookAtSpline = 0;
};

// A new spline with that key and room for MAX_CONTROL_POINTS points, inserted into the list.
// splineCount is the caller's to keep.
Spline& createSpline(SplineState& state, int index);

// Removes the spline with that key, if there is one, and destroys it; the keys of later splines
// move down by one and splineCount drops by one. Shutdown deletes from splineCount − 1 down to 0.
void deleteSpline(SplineState& state, int index);
