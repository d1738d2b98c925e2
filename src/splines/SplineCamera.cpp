#include "splines/SplineCamera.h"

#include "objects/Object.h"
#include "splines/SplineCurve.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// Closer than this the camera has no direction to look in.
constexpr float MIN_LOOK_DISTANCE = 1e-3f;
// Below this sine of the angle between the view direction and an up vector, the side axis that
// gluLookAt forms from them is too short to normalise.
constexpr float MIN_UP_SINE = 1e-3f;

bool usableUp(const Vector& forward, const Vector& up) {
    return magnitude(crossProduct(forward, normalized(up))) >= MIN_UP_SINE;
}

// False when the target gives no view direction.
bool chooseUp(const Camera& camera, const Vector& eye, const Vector& target, Vector& up) {
    const Vector offset = target - eye;
    if (magnitude(offset) < MIN_LOOK_DISTANCE) {
        return false;
    }
    const Vector forward = normalized(offset);
    // Looking straight up or down: the camera's own up axis lies across the view direction, or,
    // if that one is vertical too, its back axis, which then must be horizontal.
    const Vector candidates[] = {Vector(0.0f, 1.0f, 0.0f), camera.yAxis(), camera.zAxis()};
    for (const Vector& candidate : candidates) {
        if (usableUp(forward, candidate)) {
            up = candidate;
            return true;
        }
    }
    return false;
}

void lookAt(Camera& camera, const Vector& target) {
    const Vector& eye = camera.position;
    Vector up;
    if (!chooseUp(camera, eye, target, up)) {
        return;
    }
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    Matrix view;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.m);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    camera.orientation.fromMatrix(view);
}

} // namespace

void rideSplines(SplineState& state, CameraMode cameraMode, float elapsed,
                 const Vector& lightPosition, Camera& camera) {
    if (cameraMode != CameraMode::Spline) {
        return;
    }
    // Every spline is evaluated, in key order, so each looping window moves on in step.
    Vector eye;
    bool found = false;
    for (int key = 0; key < state.splineCount; ++key) {
        Spline* spline = state.splines.find(key);
        if (spline == nullptr) {
            continue;
        }
        const Vector point = splinePosition(*spline, elapsed);
        if (key == state.cameraSpline) {
            eye = point;
            found = true;
        }
    }
    if (!found) {
        return;
    }

    Vector target = lightPosition;
    if (state.lookAtSpline != state.cameraSpline) {
        if (Spline* lookAtSpline = state.splines.find(state.lookAtSpline)) {
            target = splinePosition(*lookAtSpline, elapsed);
        }
    }
    camera.position = eye;
    lookAt(camera, target);
}
