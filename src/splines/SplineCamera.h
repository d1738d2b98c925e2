// The spline camera: in CameraMode::Spline the current camera rides the camera
// spline and turns to look at the look-at spline's point, or at the light when both are the same
// spline. It runs after the frame has been drawn, so the pose it sets is next frame's view.
#pragma once

#include "splines/Spline.h"

struct Camera;

// The free camera, turned by the mouse, or the camera riding the spline path. The values are
// those of the state dump.
enum class CameraMode { Free = 0, Spline = 2 };

// Does nothing unless cameraMode is CameraMode::Spline and the camera spline exists. Otherwise
// evaluates every spline at elapsed (milliseconds since start-up), puts the camera at the camera
// spline's point and turns it to the target with gluLookAt, read back from the modelview matrix;
// OpenGL's matrix mode and modelview matrix are left as they were. A target at the camera's own
// position leaves the orientation as it was; a target straight above or below it takes the
// camera's own up (or back) axis instead of the world's up.
void rideSplines(SplineState& state, CameraMode cameraMode, float elapsed,
                 const Vector& lightPosition, Camera& camera);
