// B-spline evaluation: non-rational curves over a clamped uniform knot vector, so a curve starts
// at its first control point and ends at its last, and the time-driven position along a spline.
// n stands for a spline's lastIndex and t for its order.
#pragma once

#include "math/Vector.h"
#include "splines/Spline.h"

// Room for the n + t + 1 knots of any spline that fits (splineFits).
inline constexpr int MAX_KNOTS = MAX_CONTROL_POINTS + MAX_SPLINE_ORDER;

// knots[0 … n + t]: 0 for the first t, n − t + 2 for those past n, i − t + 1 between. For n = 3,
// t = 3 that is 0, 0, 0, 1, 2, 2, 2; the curve's parameter runs from 0 to n − t + 2.
void makeKnots(int* knots, int n, int t);

// The k-th basis function of order t at u. Order 1 is 1 on [knots[k], knots[k + 1]) and 0
// elsewhere; higher orders blend two functions of the order below, skipping the terms whose
// knot span is empty.
float basis(int k, int t, const int* knots, float u);

// Σ basis(k, t, knots, u) · controlPoints[k] over k = 0 … n.
Vector curvePoint(const int* knots, int n, int t, float u, const Vector* controlPoints);

// The spline's point at elapsed milliseconds after start-up: its first control point up to
// windowStart, a run along the whole curve until windowEnd, then its last control point. A
// looping spline that finds its run over moves the window on to [elapsed, elapsed + duration],
// so the next evaluation starts the run again. A spline that does not fit stays at its first
// control point.
Vector splinePosition(Spline& spline, float elapsed);
