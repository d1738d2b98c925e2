/*
 * Turns and moves objects along their own axes and loads the camera's view. The orientation maps
 * world to object, so the rows of its matrix are the object's axes in world coordinates. Rates
 * persist between calls, while move requests are used up by applyMovement.
 */
#include "objects/Object.h"

#include <GL/gl.h>

namespace {

// Row 2 of the matrix Matrix::fromQuaternion would build, without computing the rest; q must be a
// unit quaternion.
Vector rowTwo(const Quaternion& q) {
    return {2.0f * (q.x * q.z - q.y * q.w), 2.0f * (q.y * q.z + q.x * q.w),
            1.0f - 2.0f * (q.x * q.x + q.y * q.y)};
}

} // namespace

void Object::rotate() {
    Quaternion delta;
    // Rates are degrees per unit of frameTime: a yawRate of 90 with frameTime 0.02 turns 1.8°.
    delta.fromEuler(degToRad * pitchRate * frameTime, degToRad * yawRate * frameTime,
                    degToRad * rollRate * frameTime);
    orientation.preMultiply(delta);
}

Vector Object::turnedZAxis(float ax, float ay) const {
    Quaternion turn;
    turn.fromEuler(ax, ay, 0.0f);
    Quaternion turned = orientation;
    turned.preMultiply(turn);
    return rowTwo(turned);
}

Vector Object::zAxis() const {
    return rowTwo(orientation);
}

// Row 2 of Rx(90°)·R is row 1 of R: the object's y axis.
Vector Object::yAxis() const {
    return turnedZAxis(degToRad * 90.0f, 0.0f);
}

void Object::moveAlongX() {
    // Row 2 of Ry(−90°)·R is row 0 of R: the object's x axis.
    position = position + turnedZAxis(0.0f, degToRad * -90.0f) * (frameTime * moveX);
}

void Object::moveAlongY() {
    position = position + yAxis() * (frameTime * moveY);
}

void Object::moveAlongZ() {
    position = position + zAxis() * (frameTime * moveZ);
}

void Object::applyMovement() {
    if (moveX != 0.0f) {
        moveAlongX();
    }
    if (moveY != 0.0f) {
        moveAlongY();
    }
    if (moveZ != 0.0f) {
        moveAlongZ();
    }
    // Clearing the requests makes each one last for a single call.
    moveX = moveY = moveZ = 0.0f;
}

void Camera::reset() {
    orientation.reset();
    position.zero();
    pitchRate = yawRate = rollRate = 0.0f;
    viewMatrix.identity();
}

void Camera::update() {
    // Turning first makes this frame's movement follow the new axes.
    rotate();
    applyMovement();
}

void Camera::applyView() {
    viewMatrix.fromQuaternion(orientation);
    // Transposes the row-major result into the column order glLoadMatrixf expects.
    viewMatrix.invertRotation();
    glLoadMatrixf(viewMatrix.m);
    // Multiplied on the right, so points are shifted to the camera before being rotated.
    glTranslatef(-position.x, -position.y, -position.z);
}
