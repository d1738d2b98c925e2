// The spline camera: in camera mode SPLINE_CAMERA_MODE the current camera rides the camera
// spline and turns to look at the look-at spline's point, or at the light when both are the same
// spline. It runs after the frame has been drawn, so the pose it sets is next frame's view.
#pragma once

#include "splines/Spline.h"

struct Camera;

// The cameraMode in which the camera rides a spline.
inline constexpr int SPLINE_CAMERA_MODE = 2;

// Does nothing unless cameraMode is SPLINE_CAMERA_MODE and the camera spline exists. Otherwise
// evaluates every spline at elapsed (milliseconds since start-up), puts the camera at the camera
// spline's point and turns it to the target with gluLookAt, read back from the modelview matrix;
// OpenGL's matrix mode and modelview matrix are left as they were. A target at the camera's own
// position leaves the orientation as it was; a target straight above or below it takes the
// camera's own up (or back) axis instead of the world's up.
void rideSplines(SplineState& state, int cameraMode, float elapsed, const Vector& lightPosition,
                 Camera& camera);
