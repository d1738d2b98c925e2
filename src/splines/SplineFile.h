// The spline data file (".spn"): a line-oriented text file read once at start-up into the spline
// list. Line 1 is the number of splines; each spline then takes ten lines (display switch, loop
// switch, order, last control-point index, resolution, start and end time in ms, red, green,
// blue) and three lines x, y, z per control point. One value per line; integers are read like
// atoi and reals like atof in the C locale, and every read takes at most 32 characters, so a
// longer line is split and its remainder is the next value.
#pragma once

#include "splines/Spline.h"

#include <string>

class MessageBoxes;

// A read buffer of 32 characters and its terminator.
inline constexpr int SPLINE_LINE_LENGTH = 33;

// More splines than any camera set-up needs; a count above this is taken for a damaged file
// rather than a reason to allocate and evaluate that many splines every frame.
inline constexpr int MAX_SPLINE_COUNT = 1000;

// Seeds the standard library's random generator with the current time, then reads splinePath.
void loadSplines(SplineState& state, const std::string& splinePath, MessageBoxes& messages);

// Reads the file into state.splines, reusing, creating and deleting records so the list holds
// exactly the splines read; sets splineCount and cameraSpline (the last spline) and keeps
// lookAtSpline below splineCount. Every failure is shown as a message box and gives false:
// - the file does not open or is empty: nothing changes;
// - a spline count below 0 or above MAX_SPLINE_COUNT: the file is refused, nothing changes;
// - the file ends inside a spline, or a spline has an order outside 1 … MAX_SPLINE_ORDER, a last
//   control-point index outside 0 … MAX_CONTROL_POINTS − 1 or a real that is not a finite float:
//   reading stops there and only the splines read whole before it are kept.
bool readSplineFile(SplineState& state, const std::string& path, MessageBoxes& messages);
