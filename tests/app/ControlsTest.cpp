/*
 * Checks how held keys and mouse messages change the program's state, using a headless window and
 * a clock set by hand. The keyboard tests press or release keys and then call pass(), which runs
 * readControls once, as a frame would; what they check is the effect after one or several such
 * passes. The firing tests also set the clock before a pass, since shots depend on the time since
 * the last one. The mouse tests send window messages instead, which take effect without a pass.
 */
#include "app/Controls.h"
#include "ShellFixture.h"
#include "platform/VirtualKeys.h"

#include <functional>

namespace {

class Controls : public ShellTest {
protected:
    void SetUp() override { createWindow(); }
    void pass() { readControls(*program); }
    Light& light() { return program->lights[program->currentLight]; }
};

TEST_F(Controls, HeldKeysRequestStepSizeMovement) {
    struct Case {
        int key;
        bool light;
        // A pointer to member lets one loop check requests on different axes, for the camera and
        // the light alike.
        float Object::*request;
        float expected;
    };
    const Case cases[] = {
        {VK_RIGHT, false, &Object::moveX, 30},  {VK_LEFT, false, &Object::moveX, -30},
        {VK_DOWN, false, &Object::moveZ, 30},   {VK_UP, false, &Object::moveZ, -30},
        {VK_PRIOR, false, &Object::moveY, 30},  {VK_NEXT, false, &Object::moveY, -30},
        {VK_NUMPAD6, true, &Object::moveX, 30}, {VK_NUMPAD4, true, &Object::moveX, -30},
        {VK_NUMPAD2, true, &Object::moveZ, 30}, {VK_NUMPAD8, true, &Object::moveZ, -30},
        {VK_NUMPAD7, true, &Object::moveY, 30}, {VK_NUMPAD9, true, &Object::moveY, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The cast gives both branches the common type Object, so the reference names the light or
        // camera itself.
        Object& steered = c.light ? static_cast<Object&>(light()) : camera();
        Object& other = c.light ? static_cast<Object&>(camera()) : light();
        press(c.key);
        pass();
        // No digit key was pressed, so this is the starting step size of 30.
        EXPECT_EQ(steered.*c.request, c.expected);
        // A held key adds its step again on every pass until an update consumes the requests.
        pass();
        EXPECT_EQ(steered.*c.request, 2 * c.expected);
        EXPECT_EQ(other.moveX + other.moveY + other.moveZ, 0.0f);
        release(c.key);
        // Consumes the 60 units requested so far. Without it the Left case, which uses the same
        // moveX as Right, would read 60 − 30 = 30 instead of −30.
        steered.applyMovement();
    }
}

TEST_F(Controls, EdgeKeysActOncePerPress) {
    struct Case {
        int key;
        // Reads the state a key changes as an int, so that flags, modes and indices can be
        // compared in the same way.
        std::function<int(Program&)> state;
    };
    const Case cases[] = {
        {'C', [](Program& p) { return p.currentCamera; }},
        {'P', [](Program& p) { return p.portalOverlay ? 1 : 0; }},
        {'M', [](Program& p) { return static_cast<int>(p.cameraMode); }},
        {'T', [](Program& p) { return p.burnDecals ? 1 : 0; }},
        {'S', [](Program& p) { return p.slowBullets ? 1 : 0; }},
        {VK_NUMPAD5, [](Program& p) { return p.lights[p.currentLight].positional ? 1 : 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const int before = c.state(*program);
        press(c.key);
        pass();
        const int after = c.state(*program);
        EXPECT_NE(after, before);
        pass();
        pass();
        EXPECT_EQ(c.state(*program), after) << "held, the key acts only once";
        release(c.key);
        // A pass with the key up lets readControls see the release, so the next press counts as a
        // new one.
        pass();
        press(c.key);
        pass();
        // Compared with the state after the first press, not with the one before it: a toggle is
        // back at its old value here, while the camera index has moved on to a third.
        EXPECT_NE(c.state(*program), after) << "pressed again, it acts again";
        release(c.key);
        pass();
    }
}

// A level file's surfaces step through their views, once per press; the built-in level has one
// view and F2 does nothing there.
TEST_F(Controls, F2StepsTheSurfaceViewOfALevelFileOnly) {
    // The second pass with F2 still down would step the view once more if holding the key repeated
    // it.
    const auto pressF2 = [this] {
        press(VK_F2);
        pass();
        pass();
        release(VK_F2);
        pass();
    };
    pressF2();
    EXPECT_EQ(program->surfaceView, SurfaceView::Normal);

    // Setting the path is enough to turn the key on; no level is loaded here.
    program->mapPath = "room.map";
    pressF2();
    EXPECT_EQ(program->surfaceView, SurfaceView::Textures);
    pressF2();
    EXPECT_EQ(program->surfaceView, SurfaceView::Lighting);
    pressF2();
    EXPECT_EQ(program->surfaceView, SurfaceView::Wireframe);
    pressF2();
    EXPECT_EQ(program->surfaceView, SurfaceView::Normal);
}

TEST_F(Controls, CameraKeyCyclesThroughFiveCamerasAndLightKeyStaysOnTheOneLight) {
    // Starts from camera 0; the fourth press reaches the last camera, 4, the fifth wraps to 0 and
    // the sixth goes on to 1.
    const int expected[] = {1, 2, 3, 4, 0, 1};
    for (const int next : expected) {
        press('C');
        pass();
        EXPECT_EQ(program->currentCamera, next);
        release('C');
        pass();
    }
    press('L');
    pass();
    EXPECT_EQ(program->currentLight, 0);
}

TEST_F(Controls, ModeKeyTogglesBetweenFreeAndSplineCamera) {
    program->cameraMode = CameraMode::Free;
    for (const CameraMode expected : {CameraMode::Spline, CameraMode::Free}) {
        press('M');
        pass();
        EXPECT_EQ(program->cameraMode, expected);
        release('M');
        pass();
    }
    // Value 1 is not Spline, or M would turn it into Free as in the loop above.
    program->cameraMode = static_cast<CameraMode>(1);
    press('M');
    pass();
    EXPECT_EQ(program->cameraMode, CameraMode::Spline);
}

TEST_F(Controls, DigitsSetStepSizeAndTheHighestHeldWins) {
    for (int digit = 1; digit <= 9; ++digit) {
        // The virtual-key codes of the digit keys equal their character codes, so '0' + 4 is the
        // key 4, which sets a step of 40.
        press('0' + digit);
        pass();
        EXPECT_EQ(program->stepSize, 10.0f * digit);
        release('0' + digit);
    }
    press('3');
    press('7');
    pass();
    EXPECT_EQ(program->stepSize, 70.0f);
    // The step size outlasts the digit keys: with both up, the next movement still uses 70.
    release('3');
    release('7');
    press(VK_RIGHT);
    pass();
    EXPECT_EQ(camera().moveX, 70.0f);
}

TEST_F(Controls, OppositeKeysCancel) {
    camera().position.set(5, 0, 5);
    // The step is scaled by the frame time, so a request of 30 that failed to cancel would move
    // the camera by 15 and show up below.
    camera().frameTime = 0.5f;
    press(VK_UP);
    press(VK_DOWN);
    press(VK_LEFT);
    press(VK_RIGHT);
    pass();
    camera().update();
    EXPECT_EQ(camera().position.x, 5.0f);
    EXPECT_EQ(camera().position.z, 5.0f);
}

TEST_F(Controls, SpaceHoldsTheCameraAtTheOriginWhileAMovementKeyMovesItOneStepAFrame) {
    camera().position.set(10, 2, -7);
    camera().yawRate = 45;
    camera().frameTime = 0.1f;
    // Turns the camera away from its starting orientation, so that w = 1, a quaternion without
    // rotation, shows that the pass reset it.
    camera().rotate();
    press(VK_SPACE);
    press(VK_UP);
    pass();
    EXPECT_EQ(camera().position.x, 0.0f);
    EXPECT_EQ(camera().position.z, 0.0f);
    EXPECT_EQ(camera().orientation.w, 1.0f);
    EXPECT_EQ(camera().yawRate, 0.0f);
    // The request made in the same pass survives the reset: the next update moves one step.
    camera().update();
    // 30 units times the frame time of 0.1 is 3, towards negative z for the Up key.
    EXPECT_NEAR(camera().position.z, -3.0f, 1e-5f);
    // Both keys are still held, so each pass returns the camera to the origin before its step: it
    // alternates between 0 and −3 and never gets farther away.
    pass();
    EXPECT_EQ(camera().position.z, 0.0f);
}

class Closing : public Controls, public ::testing::WithParamInterface<int> {};

TEST_P(Closing, QuitKeyClosesTheWindowAndRunsTheShutdownInsideThePass) {
    press(GetParam());
    pass();
    EXPECT_TRUE(program->closed);
    EXPECT_FALSE(platform.headlessWindow.exists());
    EXPECT_TRUE(platform.window().quitPosted());
    // Nothing but the pass has run, so the shutdown must have written this line before
    // readControls returned.
    EXPECT_EQ(directory.read("log.txt"), "--- End of Program ---\n");
}

// Each key gets a test of its own with a fresh fixture, since the first one already closes the
// program.
INSTANTIATE_TEST_SUITE_P(EscapeAndQ, Closing, ::testing::Values(VK_ESCAPE, 'Q'));

class Firing : public Controls {
protected:
    void SetUp() override {
        // The override replaces the base SetUp, so the window has to be created by this call.
        Controls::SetUp();
        // The wait for the first shot counts from this tick, which the clock below matches.
        program->startTick = 1000.0f;
        platform.virtualClock.set(1000);
        camera().position.set(1, 2, 3);
        camera().yawRate = 90;
        camera().frameTime = 1;
        camera().rotate();
        // The turn is done; with the rate back at 0 the camera keeps this heading, which differs
        // from the default one.
        camera().yawRate = 0;
        // Never released, so every later pass is an attempt to fire.
        press('F');
    }
    void at(std::uint32_t tick) {
        platform.virtualClock.set(tick);
        pass();
    }
    int activeCount() const {
        int count = 0;
        for (int i = 0; i < BULLET_COUNT; ++i) {
            // active is 0 or 1, so the sum is the number of bullets in flight.
            count += program->bullets->bullets[i].active;
        }
        return count;
    }
};

TEST_F(Firing, FirstShotWaitsMoreThan100MillisecondsFromStartUp) {
    at(1050);
    at(1100);
    EXPECT_EQ(activeCount(), 0) << "exactly 100 ms is not enough";
    at(1101);
    ASSERT_EQ(activeCount(), 1);
    const Bullet& bullet = program->bullets->bullets[0];
    EXPECT_EQ(bullet.active, 1);
    EXPECT_EQ(bullet.searching, 1);
    EXPECT_EQ(program->lastShotTime, 1101.0f);
    EXPECT_EQ(program->bullets->muzzleFlash.due, 1);
    const Vector axis = camera().zAxis();
    EXPECT_EQ(bullet.direction.x, axis.x);
    EXPECT_EQ(bullet.direction.z, axis.z);
    EXPECT_EQ(bullet.orientation.y, camera().orientation.y);
    // All three positions start at the camera's, (1, 2, 3).
    for (const Vector* v : {&bullet.position, &bullet.startPosition, &bullet.previousPosition}) {
        EXPECT_EQ(v->x, 1.0f);
        EXPECT_EQ(v->y, 2.0f);
        EXPECT_EQ(v->z, 3.0f);
    }
}

TEST_F(Firing, HeldFireShootsIntoTheLowestFreeSlotEvery100Milliseconds) {
    at(1101);
    at(1150);
    EXPECT_EQ(activeCount(), 1);
    // 101 ms after the shot at 1101, so slot 1 is taken; the pass at 1150 came after only 49 ms.
    at(1202);
    EXPECT_EQ(program->bullets->bullets[1].active, 1);
    program->bullets->bullets[0].active = 0;
    at(1303);
    EXPECT_EQ(program->bullets->bullets[0].active, 1) << "a freed slot is taken again first";
    // Slot 2 was free as well, but the shot at 1303 went into slot 0.
    EXPECT_EQ(program->bullets->bullets[2].active, 0);
}

TEST_F(Firing, NoShotWhileAllSlotsFly) {
    for (int i = 0; i < BULLET_COUNT; ++i) {
        program->bullets->bullets[i].active = 1;
    }
    // Cleared so that a flash requested by the refused shot would be noticed.
    program->bullets->muzzleFlash.due = 0;
    // The wait is long over at 4000 ms, so only the full slots hold the shot back. lastShotTime
    // stays at 1000: a refused shot does not restart the wait.
    at(5000);
    EXPECT_EQ(program->lastShotTime, 1000.0f);
    EXPECT_EQ(program->bullets->muzzleFlash.due, 0);
}

class Mouse : public ShellTest {
protected:
    // An odd-sized screen: its centre is at 320.5, 240.5.
    Mouse() : ShellTest(641, 481) {}
    void SetUp() override { createWindow(); }
};

TEST_F(Mouse, MovementSetsTurningRatesFromTheScreenCentreOnlyForTheFreeCamera) {
    program->cameraMode = CameraMode::Free;
    EXPECT_EQ(send(WM_MOUSEMOVE, 0, makeLParam(330, 200)), 0);
    // Ten per pixel from the centre: (330 − 320.5) × 10 = 95 and (200 − 240.5) × 10 = −405.
    EXPECT_EQ(camera().yawRate, 95.0f);
    EXPECT_EQ(camera().pitchRate, -405.0f);

    program->cameraMode = CameraMode::Spline;
    // For the free camera this corner would give −3205 and −2405; in spline mode the earlier rates
    // stay.
    send(WM_MOUSEMOVE, 0, makeLParam(0, 0));
    EXPECT_EQ(camera().yawRate, 95.0f);
    EXPECT_EQ(camera().pitchRate, -405.0f);
}

TEST_F(Mouse, ButtonsRollInEveryModeAndReleaseKeepsTheOtherButtonsRoll) {
    struct Case {
        unsigned message;
        // The buttons and modifier keys still down after the event. On release the roll is kept
        // only if this is exactly the other button's flag; with Shift or Control added it becomes
        // 0.
        unsigned long wParam;
        float before;
        float after;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 0, -120},
        {WM_RBUTTONDOWN, MK_RBUTTON, 0, 120},
        {WM_LBUTTONUP, 0, -120, 0},
        {WM_LBUTTONUP, MK_RBUTTON, 120, 120},
        {WM_LBUTTONUP, MK_RBUTTON | MK_SHIFT, 120, 0},
        {WM_RBUTTONUP, 0, 120, 0},
        {WM_RBUTTONUP, MK_LBUTTON, -120, -120},
        {WM_RBUTTONUP, MK_LBUTTON | MK_CONTROL, -120, 0},
    };
    for (const CameraMode mode : {CameraMode::Free, CameraMode::Spline}) {
        program->cameraMode = mode;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.message);
            // Set directly rather than by a button message, so no case depends on the one before.
            camera().rollRate = c.before;
            EXPECT_EQ(send(c.message, c.wParam, makeLParam(320, 240)), 0);
            EXPECT_EQ(camera().rollRate, c.after);
        }
    }
}

TEST_F(Mouse, RatesStayOnTheCameraThatWasCurrent) {
    program->cameraMode = CameraMode::Free;
    send(WM_MOUSEMOVE, 0, makeLParam(340, 240));
    program->currentCamera = 1;
    send(WM_MOUSEMOVE, 0, makeLParam(300, 240));
    // (340 − 320.5) × 10: the second message wrote to camera 1 alone, and switching cameras did
    // not clear this rate.
    EXPECT_EQ(program->cameras[0].yawRate, 195.0f);
    EXPECT_EQ(program->cameras[1].yawRate, -205.0f);
}

TEST_F(Mouse, KeyMessagesRecordTheKeyState) {
    send(WM_KEYDOWN, 'F');
    EXPECT_EQ(program->keys['F'], 1);
    // A repeated key-down, as Windows sends while a key is held, leaves the state at 1 rather than
    // counting up.
    send(WM_KEYDOWN, 'F');
    EXPECT_EQ(program->keys['F'], 1);
    send(WM_KEYUP, 'F');
    EXPECT_EQ(program->keys['F'], 0);
    EXPECT_EQ(send(WM_KEYDOWN, 4000), 0) << "a code past the table is ignored";
}

} // namespace
