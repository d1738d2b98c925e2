// The program-wide state: one object, created first thing by the entry point, that owns every
// array, list and setting the program runs on. The members are declared in the order the state
// comes into being, so that what the shutdown sequence leaves behind is destroyed at exit in the
// reverse order. Arrays the shutdown releases are held by unique_ptr and are null afterwards.
#pragma once

#include "app/DebugConsole.h"
#include "app/FrameTiming.h"
#include "app/LevelReload.h"
#include "app/StepTrace.h"
#include "app/WalkMovement.h"
#include "collision/CollisionTree.h"
#include "effects/Bullets.h"
#include "effects/Particles.h"
#include "level/MapWorld.h"
#include "lighting/Light.h"
#include "lighting/Lightmap.h"
#include "objects/Object.h"
#include "platform/VirtualKeys.h"
#include "render/Font.h"
#include "render/Frustum.h"
#include "render/LevelFileGl.h"
#include "render/MessageOverlay.h"
#include "render/SurfaceView.h"
#include "render/Texture.h"
#include "sound/Sound.h"
#include "splines/Spline.h"
#include "splines/SplineCamera.h"
#include "world/Bsp.h"
#include "world/Decal.h"
#include "world/Level.h"
#include "world/Polygon.h"
#include "world/Portal.h"
#include "world/World.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Platform;

struct Program {
    explicit Program(Platform& platform);
    ~Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // What the program runs on.
    Platform& platform;

    // Created before anything else, in this order.
    DebugConsole console;
    Frustum frustum;
    std::unique_ptr<Vertex[]> levelVertices;
    std::unique_ptr<Polygon[]> levelPolygons;
    // A copy of levelPolygons, handed to the BSP root (and so to the builder) at start-up.
    std::vector<Polygon> bspPolygons;
    std::unique_ptr<Texture[]> textures;
    std::unique_ptr<Camera[]> cameras;
    // The current camera as it was at the start of the frame.
    Camera previousCamera;
    std::unique_ptr<Light[]> lights;
    // The samples and sound channels, and the device the device dialog chose.
    SoundState sound;
    // The bullet table with the muzzle and impact flash records; released by releaseBullets at
    // shutdown.
    std::unique_ptr<BulletState> bullets;
    // The BSP tree with its node and leaf lists, and the portals.
    World world;
    // The static light table, with the bake's file counter.
    std::unique_ptr<LightmapState> staticLights;
    // The records handed to the BSP root before the build; the root becomes an inner node, so
    // they are never baked, only released.
    std::unique_ptr<Lightmap[]> lightmapRecords;
    SplineState splines;
    ParticleManager particleManager;
    Font hudFont;
    TextState text;
    // 1 while the key with that virtual-key code is down.
    unsigned char keys[VIRTUAL_KEY_COUNT] = {};
    // Per edge-triggered key: 1 from the pass its action fired until a pass that finds it up.
    unsigned char keyLatches[VIRTUAL_KEY_COUNT] = {};

    // The desktop and the window.
    int screenWidth = 0;
    int screenHeight = 0;
    std::string startDirectory;
    std::string splinePath;
    // The level file to play, or none for the built-in level.
    std::optional<std::string> mapPath;
    // The folders `--textures` names, in order: their images come before those beside the level
    // file.
    std::vector<std::string> textureFolders;
    // `--no-sound`: no output device is opened and no sample loaded; the shots are silent.
    bool silent = false;
    // The level file played: everything of it but the tree in world, and its GL half.
    std::unique_ptr<LevelFile> levelFile;
    LevelFileGl levelFileGl;
    // The messages of the last load or reload of the level file, drawn over the view while
    // messagesShown (F1 toggles it).
    std::vector<MapMessage> levelMessages;
    bool messagesShown = true;
    MessageOverlay messageOverlay;
    // The loads of the level file that succeeded: 1 after start-up, one more per reload.
    int levelVersion = 0;
    // The watch over the level file's files and the build of its next version.
    LevelReload reload;
    // A level file's triangles in the tree the camera's collision queries, and the ones near
    // this frame's step.
    CollisionTree collisionTree;
    NearPolygons nearPolygons;
    // A level file's map-to-world transform, for poses given in map coordinates.
    LevelTransform levelTransform;
    // Where the camera starts and Space takes it back: in the built-in level the origin, looking
    // along −z.
    Vector startPosition;
    Quaternion startOrientation;
    // False for a level file that has no spline file of its own: M then stays on the free camera
    // and says so once.
    bool levelHasSplines = true;
    bool noSplinesShown = false;

    int currentCamera = 0;
    int currentLight = 0;
    CameraMode cameraMode = CameraMode::Spline;
    float startTick = 0.0f;
    FrameTiming timing;

    // Controls.
    float stepSize = 30.0f;
    bool portalOverlay = false;
    // What a level file's surfaces show; F2 steps it.
    SurfaceView surfaceView = SurfaceView::Normal;
    // A level file's free camera carried by a walking body (F4), and that body.
    bool walking = false;
    WalkBody walkBody;
    // A level file's HUD shows the camera's map position and facing (F3).
    bool hudPosition = false;
    // F12 asked for a picture of the next frame.
    bool screenshotDue = false;
    // A level file's animated light styles held at value 1 (the headless "styles steady").
    bool lightStylesSteady = false;
    bool slowBullets = false;
    bool burnDecals = true;
    float lastShotTime = 0.0f;

    // This frame: the leaf holding the camera and the leaves the portal walk marked visible.
    int currentLeaf = 0;
    std::vector<int> visibleLeaves;
    // The leaves the drawer visits: the visible ones and those holding live particles.
    std::vector<int> drawnLeaves;
    // The flashes this frame drew.
    FlashesDrawn flashesDrawn;

    // Set once startUp has run, and once the shutdown sequence has.
    bool started = false;
    bool closed = false;
    // 0 for a normal end; 1 when the window, its context or the textures failed.
    int exitCode = 0;

    StepTrace trace;
};

// The camera looked through, moved by the controls and collided.
// cppcheck-suppress constParameter ; the camera it hands out is changed through it
inline Camera& currentCameraOf(Program& program) {
    return program.cameras[program.currentCamera];
}

// Screen-centre coordinates: the halves truncated.
int screenCentreX(const Program& program);
int screenCentreY(const Program& program);

// The failure box every part of the shell shows: no owner, caption "Error", the error icon.
void showError(Program& program, const char* text);

// Puts the camera back at the start pose, with no turning.
void returnToStart(const Program& program, Camera& camera);
