// The view frustum: the six planes that bound what the current camera can see, in world
// coordinates. updateFrustum rebuilds them once a frame from the projection and modelview
// matrices OpenGL holds; the portal walk clips portals against them.
#pragma once

#include "math/Vector.h"

// a·x + b·y + c·z + d = 0, with (a, b, c) of unit length pointing into the view volume.
struct FrustumPlane {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

// Plane order in Frustum::planes.
// The perspective projection the engine draws with: vertical field of view in degrees and the
// near and far clipping distances. The frustum is read back from it, and the portal walk's far
// plane is its far distance.
inline constexpr double FIELD_OF_VIEW = 45.0;
inline constexpr double NEAR_DISTANCE = 0.8;
inline constexpr double FAR_DISTANCE = 500.0;

inline constexpr int FRUSTUM_RIGHT = 0;
inline constexpr int FRUSTUM_LEFT = 1;
inline constexpr int FRUSTUM_BOTTOM = 2;
inline constexpr int FRUSTUM_TOP = 3;
inline constexpr int FRUSTUM_FAR = 4;
inline constexpr int FRUSTUM_NEAR = 5;
inline constexpr int FRUSTUM_PLANE_COUNT = 6;

struct Frustum {
    // All zero until the first updateFrustum.
    FrustumPlane planes[FRUSTUM_PLANE_COUNT];
};

// Reads GL_PROJECTION_MATRIX and GL_MODELVIEW_MATRIX and rewrites all six planes. Call after the
// camera's view has been loaded; changes no OpenGL state.
void updateFrustum(Frustum& frustum);

// Signed distance of the point from the plane: positive on the visible side.
float planeDistance(const FrustumPlane& plane, Vector point);

// True when the point lies on the visible side of all six planes (or on one of them).
bool pointInFrustum(const Frustum& frustum, Vector point);

// False only when the axis-aligned box lies wholly outside one of the planes; a box that merely
// straddles the corner of two planes can pass while being outside.
bool boxInFrustum(const Frustum& frustum, Vector boxMin, Vector boxMax);
