// A level file in place of the built-in level: start-up builds its record (level/LevelFile.h),
// whose tree goes into the program's world, uploads its images and lightmaps (render/
// LevelFileGl.h), gives the camera its start and hands the collision triangles to the camera's
// collision tree (LevelCollision.h).
#pragma once

#include "collision/CollisionTree.h"
#include "level/LevelFile.h"
#include "math/Quaternion.h"
#include "render/LevelFileGl.h"
#include "world/World.h"

#include <memory>

struct Camera;
struct Program;
struct Vector3d;

// A level file built whole, on any thread: its record, its tree, the collision tree over its
// triangles and what its GL half needs made before the upload.
struct BuiltLevel {
    std::unique_ptr<LevelFile> file = std::make_unique<LevelFile>();
    World world;
    CollisionTree collision;
    PreparedLevelGl gl;
};

// Builds the level file as start-up does, with its GL half prepared for a driver that offers
// what capabilities says but not uploaded; false as buildLevelFile says.
bool buildMapLevel(const LevelFileSource& source, const GlCapabilities& capabilities,
                   BuiltLevel& level);

// What the program's GL context offers (render/LevelTextures.h), for builds on other threads.
GlCapabilities mapLevelCapabilities(const Program& program);

// The upload of a built level's GL half, to be sent a piece at a time between frames; the level
// must outlive it.
std::unique_ptr<LevelFileUpload> startMapLevelUpload(const Program& program, BuiltLevel& level,
                                                     const GlCapabilities& capabilities);

// Reads and compiles program.mapPath into program.world, after the texture table has loaded.
// False, after one "Error" box with the file's messages, when the file cannot be read or its
// level has no face to draw, or with the reason when a folder --textures names cannot be read.
// The load's warnings (archives, textures, the compiler's) go to standard error, one a line.
bool loadMapLevel(Program& program);

// Between two frames: a level built again takes the old one's place whole, with the GL half its
// finished upload made; the old images' and pages' names are deleted, the old tree with its
// decals and the old collision tree go, and with them the bullets in flight and the particles;
// the cameras stay where they are unless that is no longer open space, where they move to the
// nearest open leaf. Space then takes the camera to the new level's start; the messages of the
// load and the upload's problems replace levelMessages and levelVersion counts one more. The
// swap joins the file's stage times. level is left holding the old level, for release on any
// thread (releaseWorld first).
void swapInMapLevel(Program& program, BuiltLevel& level, LevelFileUpload& upload);

// The camera's orientation for a view along the map's yaw (degrees, 0 along the map's +x, 90
// along its +y) and pitch (degrees, up positive), without roll.
Quaternion mapFacing(float yawDegrees, float pitchDegrees);

// Puts the camera at an eye given in map coordinates, facing as mapFacing says, with no turning
// and no movement pending: the frame shows the pose as given.
void placeCameraInMap(const Program& program, Camera& camera, const Vector3d& eye, float yawDegrees,
                      float pitchDegrees);

// Where a camera looks, in map degrees: yaw from the map's +x towards its +y, pitch up positive.
struct MapFacing {
    float yaw = 0.0f;
    float pitch = 0.0f;
};
MapFacing facingInMap(const Camera& camera);

// The upright camera of a level file: the camera's yaw rate turns it about the world's up and
// its pitch rate tilts it, over its frameTime, the pitch held within ±MAX_UPRIGHT_PITCH; it never
// rolls (its roll rate is left unused).
inline constexpr float MAX_UPRIGHT_PITCH = 89.0f;
void turnUpright(Camera& camera);

// The camera's eye in the level file's map coordinates.
Vector3d eyeInMap(const Program& program, const Camera& camera);

// The box M shows, once, when a level file has no spline file of its own.
inline constexpr const char* NO_SPLINES_TEXT =
    "This level has no spline file of its own: the camera stays free.";
inline constexpr const char* NO_SPLINES_CAPTION = "Spline Camera";
