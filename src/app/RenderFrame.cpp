#include "app/LeafContents.h"
#include "app/LevelCollision.h"
#include "app/Lifecycle.h"
#include "app/MapLevel.h"
#include "app/Program.h"
#include "app/Screenshots.h"
#include "level/LevelFile.h"
#include "platform/Clock.h"
#include "platform/Platform.h"
#include "render/Hud.h"
#include "render/LeakDrawing.h"
#include "render/MessageOverlay.h"
#include "render/Visibility.h"
#include "splines/SplineCamera.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

namespace {

// A level file's free camera stays upright; walking, its movement waits for the body's.
void updateCamera(Program& program) {
    Camera& camera = currentCameraOf(program);
    if (!program.mapPath || program.cameraMode != CameraMode::Free) {
        camera.update();
        return;
    }
    turnUpright(camera);
    if (!program.walking) {
        camera.applyMovement();
    }
}

} // namespace

void collideCamera(Program& program) {
    if (program.mapPath && program.walking && program.cameraMode == CameraMode::Free) {
        walkInLevel(program);
        return;
    }
    collideWithLevel(program, program.previousCamera.position, currentCameraOf(program).position);
}

// The buffer keeps its capacity from frame to frame.
void noteDrawnLeaves(Program& program) {
    std::vector<int>& leaves = program.drawnLeaves;
    leaves.assign(program.visibleLeaves.begin(), program.visibleLeaves.end());
    collectParticleLeaves(program.particleManager, leaves);
    // unique removes only neighbouring duplicates, so the sort has to come first: 5, 2, 2, 7
    // becomes 2, 2, 5, 7 and then 2, 5, 7.
    std::sort(leaves.begin(), leaves.end());
    leaves.erase(std::unique(leaves.begin(), leaves.end()), leaves.end());
}

namespace {

constexpr float MILLISECONDS_TO_SECONDS = 0.001f;

void updateLights(Program& program) {
    // lastLightIndex is an index, not a count, so the bound is inclusive; at -1 no light is
    // updated.
    for (int i = 0; i <= lastLightIndex; ++i) {
        updateLight(program.lights[i]);
    }
}

// Marks the leaves the camera sees and notes them before the drawer clears the marks again.
void markVisibleLeavesAndNote(Program& program) {
    markVisibleLeaves(program.world.tree, program.currentLeaf, currentCameraOf(program),
                      program.frustum, &program.visibleLeaves);
}

// The root is dereferenced, so this may not be called once the shutdown or a cancelled start has
// reset it.
LevelTree levelOf(const Program& program) {
    return {*program.world.root, program.world.tree};
}

void updateBulletsFromCamera(Program& program) {
    const LevelTree level = levelOf(program);
    const BulletFrame frame{level, currentCameraOf(program), program.slowBullets,
                            program.burnDecals, &program.visibleLeaves};
    updateBullets(*program.bullets, frame, program.particleManager, program.textures.get());
}

// Fog covers the level's surfaces and what lives in its leaves, not the flashes and the HUD.
void drawMapFromCamera(Program& program) {
    MapFrame frame;
    frame.eye = currentCameraOf(program).position;
    frame.seconds = MILLISECONDS_TO_SECONDS *
                    (static_cast<float>(program.platform.clock().tickCount()) - program.startTick);
    frame.currentLeaf = program.currentLeaf;
    frame.portalOverlay = program.portalOverlay;
    frame.leaves = &program.drawnLeaves;
    frame.view = program.surfaceView;
    ProgramLeafContents contents(program);
    LevelFileGl& gl = program.levelFileGl;
    gl.drawer.visitLeaves(frame, *program.world.root);
    animateLightStyles(gl,
                       lightStyleWeights(lightStyleStep(frame.seconds), program.lightStylesSteady),
                       gl.drawer.visibleLeafIds());
    // The wireframe's edges keep their white however far: no fog on them.
    applyFog(program.surfaceView == SurfaceView::Wireframe ? std::nullopt : gl.fog);
    gl.drawer.drawVisited(frame, contents);
    applyFog(std::nullopt);
    if (program.levelFile && program.levelFile->map.leak) {
        drawLeak(*program.levelFile->map.leak);
    }
}

void drawLevelFromCamera(Program& program) {
    noteDrawnLeaves(program);
    if (program.mapPath) {
        drawMapFromCamera(program);
        return;
    }
    LevelView view;
    view.cameraPosition = currentCameraOf(program).position;
    view.currentLeaf = program.currentLeaf;
    view.portalOverlay = program.portalOverlay;
    view.leaves = &program.drawnLeaves;
    ProgramLeafContents contents(program);
    drawLevel(*program.world.root, view, contents);
}

// The spline run is timed from start-up.
void rideSplinesNow(Program& program) {
    // Measured in clock ticks: a start at 5000 and a clock at 7500 give 2500.
    const float elapsed =
        static_cast<float>(program.platform.clock().tickCount()) - program.startTick;
    rideSplines(program.splines, program.cameraMode, elapsed,
                program.lights[program.currentLight].position, currentCameraOf(program));
}

// A level file's HUD lies nearer the eye, in front of the far plane of a small level, and adds
// the eye's map position and facing when F3 asks for them.
void drawLevelHud(Program& program) {
    if (!program.hudPosition) {
        drawHud(program.hudFont, program.text, program.timing.framesPerSecond, nullptr,
                NEAR_HUD_SCALE);
        return;
    }
    const Camera& camera = currentCameraOf(program);
    const Vector3d eye = eyeInMap(program, camera);
    const MapFacing facing = facingInMap(camera);
    char line[HUD_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s  x %.0f  y %.0f  z %.0f  yaw %.0f  pitch %.0f",
                  program.walking ? "walk" : "free", eye.x, eye.y, eye.z,
                  static_cast<double>(facing.yaw), static_cast<double>(facing.pitch));
    drawHud(program.hudFont, program.text, program.timing.framesPerSecond, line, NEAR_HUD_SCALE);
}

// A level file's messages go under the HUD's lines, until F1 hides them.
void drawHudOf(Program& program) {
    if (!program.mapPath) {
        drawHud(program.hudFont, program.text, program.timing.framesPerSecond);
        return;
    }
    drawLevelHud(program);
    if (program.messagesShown) {
        drawMessageOverlay(program.hudFont, program.text, program.levelMessages,
                           program.messageOverlay);
    }
}

} // namespace

void renderFrame(Program& program) {
    Camera& camera = currentCameraOf(program);
    STEP(program, "glClear", glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    STEP(program, "keepPreviousCamera", program.previousCamera = camera);
    STEP(program, "updateCamera", updateCamera(program));
    STEP(program, "collideCamera", collideCamera(program));
    STEP(program, "applyView", camera.applyView());
    STEP(program, "updateLights", updateLights(program));
    STEP(program, "findLeaf", program.currentLeaf = findLeaf(camera.position, *program.world.root));
    STEP(program, "updateFrustum", updateFrustum(program.frustum));
    STEP(program, "markVisibleLeaves", markVisibleLeavesAndNote(program));
    STEP(program, "updateListener",
         updateListener(program.platform.audio(), camera, program.previousCamera));
    STEP(program, "updateChannel",
         updateChannel(program.platform.audio(), program.sound, GUNSHOT_CHANNEL, &camera.position,
                       nullptr, nullptr));
    STEP(program, "updateBullets", updateBulletsFromCamera(program));
    STEP(program, "updateParticleLeaves",
         updateParticleLeaves(program.particleManager, levelOf(program)));
    STEP(program, "drawLevel", drawLevelFromCamera(program));
    STEP(program, "drawFlashes",
         program.flashesDrawn = drawFlashes(*program.bullets, camera, program.textures.get()));
    STEP(program, "rideSplines", rideSplinesNow(program));
    STEP(program, "drawHud", drawHudOf(program));
    // A picture F12 asked for is of the whole frame, the HUD included, before it is presented.
    takeDueScreenshot(program);
}
