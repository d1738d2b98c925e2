/*
 * Turns the key table and mouse messages into changes of Program. readControls tests keys through
 * held, which acts on every pass, or pressed, which acts once per press by way of keyLatches. The
 * keys that choose camera, light and step size come before the movement keys, so a choice counts
 * for the movement of the same pass. Shots go through fire, which finds a slot and leaves the rest
 * to fireInto.
 */
#include "app/Controls.h"

#include "app/LevelCollision.h"
#include "app/MapLevel.h"
#include "app/Program.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Platform.h"
#include "platform/Window.h"

namespace {

bool held(const Program& program, int key) {
    return program.keys[key] != 0;
}

// An edge-triggered key acts once per press: its latch holds from the pass that acted until a
// pass that finds the key up.
bool pressed(Program& program, int key) {
    unsigned char& latch = program.keyLatches[key];
    if (!held(program, key)) {
        latch = 0;
        return false;
    }
    if (latch != 0) {
        return false;
    }
    latch = 1;
    return true;
}

// The bullet takes the camera's position, orientation and view axis; the muzzle flash is due and
// the gunshot plays at the camera.
void fireInto(Program& program, int slot, float now) {
    // now is the tick fire has just tested, so the next spacing is counted from the same reading.
    program.lastShotTime = now;
    fireBullet(*program.bullets, slot, currentCameraOf(program));
    playChannel(program.platform.audio(), program.sound, GUNSHOT_CHANNEL,
                program.platform.messageBoxes());
}

void toggleCameraMode(Program& program) {
    if (!program.levelHasSplines) {
        // The message appears once; while noSplinesShown stays set, later presses leave the mode
        // alone without a word.
        if (!program.noSplinesShown) {
            program.noSplinesShown = true;
            program.platform.messageBoxes().show(NO_SPLINES_TEXT, NO_SPLINES_CAPTION,
                                                 MessageIcon::None);
        }
        return;
    }
    program.cameraMode =
        program.cameraMode == CameraMode::Spline ? CameraMode::Free : CameraMode::Spline;
}

} // namespace

void readControls(Program& program) {
    if (pressed(program, 'C')) {
        program.currentCamera =
            program.currentCamera < lastCameraIndex ? program.currentCamera + 1 : 0;
    }
    if (pressed(program, 'L')) {
        program.currentLight = program.currentLight < lastLightIndex ? program.currentLight + 1 : 0;
    }
    if (pressed(program, 'P')) {
        program.portalOverlay = !program.portalOverlay;
    }
    // mapPath is tested first, so in the built-in level pressed is not called and the key's latch
    // is left alone.
    if (program.mapPath && pressed(program, VK_F1)) {
        program.messagesShown = !program.messagesShown;
    }
    // The built-in level has one view only, and F2 no meaning; nor do F3, F4 and F12.
    if (program.mapPath && pressed(program, VK_F2)) {
        program.surfaceView = nextSurfaceView(program.surfaceView);
    }
    if (program.mapPath && pressed(program, VK_F3)) {
        program.hudPosition = !program.hudPosition;
    }
    if (program.mapPath && pressed(program, VK_F4)) {
        program.walking = !program.walking;
        // Walking is set up when it is switched on; switching it off just clears the flag.
        if (program.walking) {
            startWalkingInLevel(program);
        }
    }
    if (program.mapPath && pressed(program, VK_F12)) {
        program.screenshotDue = true;
    }
    if (program.reload.watching() && pressed(program, VK_F5)) {
        program.reload.requestNow();
    }
    if (pressed(program, 'M')) {
        toggleCameraMode(program);
    }
    // Held, not pressed: the key asks for a shot on each pass, and the spacing in fire limits the
    // rate.
    if (held(program, 'F')) {
        fire(program);
    }
    if (pressed(program, 'T')) {
        program.burnDecals = !program.burnDecals;
    }
    if (pressed(program, 'S')) {
        program.slowBullets = !program.slowBullets;
    }
    // Tested from 1 to 9: of several digits held, the highest wins.
    for (int digit = 1; digit <= 9; ++digit) {
        // Digit 3 gives 30 units per second and 9 gives 90; with 3 and 7 down, 30 is overwritten
        // by 70. With no digit down the last size stays.
        if (held(program, '0' + digit)) {
            program.stepSize = 10.0f * static_cast<float>(digit);
        }
    }

    // The requests add up, so opposite keys held together cancel out: with a step of 40, moveX
    // gains 40 and loses 40.
    Light& light = program.lights[program.currentLight];
    const float step = program.stepSize;
    if (held(program, VK_NUMPAD6)) {
        light.moveX += step;
    }
    if (held(program, VK_NUMPAD4)) {
        light.moveX -= step;
    }
    if (held(program, VK_NUMPAD2)) {
        light.moveZ += step;
    }
    if (held(program, VK_NUMPAD8)) {
        light.moveZ -= step;
    }
    if (held(program, VK_NUMPAD7)) {
        light.moveY += step;
    }
    if (held(program, VK_NUMPAD9)) {
        light.moveY -= step;
    }
    if (pressed(program, VK_NUMPAD5)) {
        togglePositional(light);
    }

    Camera& camera = currentCameraOf(program);
    if (held(program, VK_RIGHT)) {
        camera.moveX += step;
    }
    if (held(program, VK_LEFT)) {
        camera.moveX -= step;
    }
    if (held(program, VK_DOWN)) {
        camera.moveZ += step;
    }
    if (held(program, VK_UP)) {
        camera.moveZ -= step;
    }
    if (held(program, VK_PRIOR)) {
        camera.moveY += step;
    }
    if (held(program, VK_NEXT)) {
        camera.moveY -= step;
    }
    if (held(program, VK_SPACE)) {
        returnToStart(program, camera);
        if (program.mapPath && program.walking) {
            startWalkingInLevel(program);
        }
    }
    // The shutdown runs inside this call; nothing may follow it in the pass.
    if (held(program, VK_ESCAPE) || held(program, 'Q')) {
        program.platform.window().sendMessage(WM_CLOSE, 0, 0);
    }
}

void fire(Program& program) {
    Clock& clock = program.platform.clock();
    for (int slot = 0; slot < BULLET_COUNT; ++slot) {
        const float now = static_cast<float>(clock.tickCount());
        // Zero stands for no shot yet; the spacing then counts from startTick, so the first shot
        // has to wait too.
        if (program.lastShotTime == 0.0f) {
            program.lastShotTime = program.startTick;
        }
        // The comparison is strict: after a shot at tick 5000, tick 5100 is too early and 5101
        // fires. With every slot active nothing is fired and the time of the last shot stays, so a
        // shot can follow as soon as a slot is free.
        if (now - program.lastShotTime > SHOT_SPACING_MILLISECONDS &&
            !program.bullets->bullets[slot].active) {
            fireInto(program, slot, now);
            return;
        }
    }
}

void handleMouse(Program& program, unsigned message, WParam wParam, LParam lParam) {
    // Once the arrays are released (a cancelled start, the shutdown) there is no camera to turn.
    if (!program.cameras) {
        return;
    }
    Camera& camera = currentCameraOf(program);
    switch (message) {
    case WM_MOUSEMOVE:
        if (program.cameraMode == CameraMode::Free) {
            const float x = static_cast<float>(lowWord(lParam));
            const float y = static_cast<float>(highWord(lParam));
            // The rate follows the distance from the centre, not the distance moved: at a screen
            // height of 600, y = 310 gives (310 - 300) * 10 = 100 degrees per second. A message at
            // the centre sets 0 and stops the turn.
            camera.pitchRate =
                (y - static_cast<float>(program.screenHeight) * 0.5f) * MOUSE_TURN_RATE;
            camera.yawRate = (x - static_cast<float>(program.screenWidth) * 0.5f) * MOUSE_TURN_RATE;
        }
        break;
    case WM_LBUTTONDOWN:
        // With both buttons down, the later press decides the direction.
        camera.rollRate = -MOUSE_ROLL_RATE;
        break;
    case WM_RBUTTONDOWN:
        camera.rollRate = MOUSE_ROLL_RATE;
        break;
    // Releasing one button while only the other is still down keeps that one's roll.
    case WM_LBUTTONUP:
        if (wParam != MK_RBUTTON) {
            camera.rollRate = 0.0f;
        }
        break;
    case WM_RBUTTONUP:
        if (wParam != MK_LBUTTON) {
            camera.rollRate = 0.0f;
        }
        break;
    default:
        break;
    }
}
