// The view frustum: the six planes that bound what the current camera can see, in world
// coordinates. updateFrustum rebuilds them once a frame from the projection and modelview
// matrices OpenGL holds; the portal walk clips portals against them.
#pragma once

#include "geometry/Plane.h"

// The perspective projection the engine draws with: vertical field of view in degrees and the
// near and far clipping distances (the built-in level's far distance; a level file's reaches
// across the whole level). The frustum is read back from it, and the portal walk's far plane is
// its far distance.
inline constexpr double FIELD_OF_VIEW = 45.0;
inline constexpr double NEAR_DISTANCE = 0.8;
inline constexpr double FAR_DISTANCE = 500.0;

// Plane order in Frustum::planes.
inline constexpr int FRUSTUM_RIGHT = 0;
inline constexpr int FRUSTUM_LEFT = 1;
inline constexpr int FRUSTUM_BOTTOM = 2;
inline constexpr int FRUSTUM_TOP = 3;
inline constexpr int FRUSTUM_FAR = 4;
inline constexpr int FRUSTUM_NEAR = 5;
inline constexpr int FRUSTUM_PLANE_COUNT = 6;

// Each plane's normal has unit length and points into the view volume.
struct Frustum {
    // All zero until the first updateFrustum.
    Plane planes[FRUSTUM_PLANE_COUNT];
    // The projection's far distance, which the portal walk's far plane lies at.
    double farDistance = FAR_DISTANCE;
};

// Reads GL_PROJECTION_MATRIX and GL_MODELVIEW_MATRIX into clip = projection · modelview
// (column-major): world coordinates to clip coordinates for the current view. Changes no
// OpenGL state.
void readClipMatrix(float (&clip)[16]);

// Rewrites all six planes from readClipMatrix. Call after the camera's view has been loaded.
void updateFrustum(Frustum& frustum);

// Signed distance of the point from the plane: positive on the visible side.
float planeDistance(const Plane& plane, Vector point);

// True when the point lies on the visible side of all six planes (or on one of them).
bool pointInFrustum(const Frustum& frustum, Vector point);

// False only when the axis-aligned box lies wholly outside one of the planes; a box that merely
// straddles the corner of two planes can pass while being outside.
bool boxInFrustum(const Frustum& frustum, Vector boxMin, Vector boxMax);
