/*
 * Runs the program from the parsed command line to its exit code. runProgram settles the data
 * folder, the window, the sound device and the spline file in that order, then hands over to
 * mainLoop. A start that is cancelled or fails in startUp goes through mainLoop as well, which
 * returns exitCode once getMessage reports the end.
 */
#include "app/Lifecycle.h"

#include "app/CommandLine.h"
#include "app/Controls.h"
#include "app/DataFolder.h"
#include "app/FrameTiming.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/StartAnswers.h"
#include "app/StartDialog.h"
#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "resources/DeviceDialog.h"
#include "resources/ProgramIcon.h"
#include "resources/StartDialog.h"
#include "sound/DeviceDialog.h"

#include <GL/gl.h>

#include <memory>

namespace {

void showRunningWindow(Program& program) {
    Window& window = program.platform.window();
    window.show(true);
    window.update();
    window.setFocus();
    window.makeCurrent();
    window.setCursorPos(screenCentreX(program), screenCentreY(program));
    window.showCursor(false);
}

// The frame time reaches the current camera, the current light and every bullet; the other
// cameras keep the value they last had.
void handOutFrameTime(Program& program, float seconds) {
    currentCameraOf(program).frameTime = seconds;
    program.lights[program.currentLight].frameTime = seconds;
    setBulletFrameTime(*program.bullets, seconds);
}

} // namespace

int runProgram(Platform& platform, RunObserver* observer, const CommandLine& commandLine) {
    // A copy, because useDataFolder may rewrite its relative paths. That happens before the files
    // are tested, so they are looked for where the user meant.
    CommandLine given = commandLine;
    useDataFolder(platform, given);
    const auto state = std::make_unique<Program>(platform);
    Program& program = *state;
    program.mapPath = given.mapPath;
    program.textureFolders = given.textureFolders;
    program.silent = given.noSound;
    if (!commandLineFilesOpen(program, given)) {
        return 1;
    }
    // The window class is given this object's address, so it has to live until mainLoop has
    // returned.
    MainWindow procedure(program);
    Window& window = platform.window();

    window.desktopRect(program.screenWidth, program.screenHeight);
    if (!window.hasDisplay()) {
        showError(program, NO_DISPLAY_MESSAGE);
        return 1;
    }
    if (!window.registerClass({WINDOW_CLASS_NAME, &procedure, &programIcon()})) {
        showError(program, "Failed To Register The Window Class.");
        return 1;
    }
    if (!window.create(WINDOW_TITLE, 0, 0, program.screenWidth, program.screenHeight)) {
        showError(program, "Window Creation Error.");
        return 1;
    }
    window.changeDisplayMode(program.screenWidth, program.screenHeight);
    window.show(false);
    // Read after useDataFolder, so this is the data folder when the program has moved there.
    program.startDirectory = platform.currentDirectory();
    DeviceDialog deviceDialog(platform.audio(), program.sound);
    bool deviceChosen = true;
    if (given.deviceEntry) {
        deviceChosen = answerDeviceDialog(program, deviceDialog, *given.deviceEntry);
    } else if (!given.noSound) {
        platform.dialogs().run(deviceDialogTemplate(), deviceDialog);
    }
    program.console.open();

    StartDialog startDialog(program.startDirectory, program.splinePath, platform.fileDialogs());
    bool confirmed = false;
    // A --device entry that could not be taken skips the start dialog and goes to cancelStart with
    // exit code 1. The device dialog's own result is not looked at, so it does not stop the start.
    if (!deviceChosen) {
        program.exitCode = 1;
    } else if (given.splinePath) {
        program.splinePath = *given.splinePath;
        confirmed = true;
    } else {
        confirmed = platform.dialogs().run(startDialogTemplate(), startDialog) == DIALOG_OK;
    }
    if (confirmed) {
        if (startUp(program)) {
            showRunningWindow(program);
        } else {
            program.exitCode = 1;
            window.sendMessage(WM_CLOSE, 0, 0);
        }
    } else {
        cancelStart(program);
    }
    return mainLoop(program, observer);
}

int mainLoop(Program& program, RunObserver* observer) {
    Window& window = program.platform.window();
    for (int pass = 1;; ++pass) {
        if (observer != nullptr) {
            observer->passStarting(pass, program);
        }
        WindowMessage message;
        // peekMessage keeps getMessage from being called on an empty queue, so the pass can go on
        // to draw.
        while (window.peekMessage()) {
            if (!window.getMessage(message)) {
                return program.exitCode;
            }
            window.dispatchMessage(message);
        }
        // Recentred after the messages are handled, so the positions they carried have already set
        // the turning rates.
        window.setCursorPos(screenCentreX(program), screenCentreY(program));
        program.reload.update(program);
        renderFrame(program);
        glFlush();
        window.swapBuffers();
        program.reload.framePresented(program);
        // Measured after the buffer swap, so the time the swap takes counts as part of the frame.
        handOutFrameTime(program, updateFrameTime(program.timing, program.platform.clock()));
        if (observer != nullptr) {
            observer->framePresented(pass, program);
        }
        // Last in the pass because a quit key shuts the program down inside it; the next pass
        // empties the message queue before it draws.
        readControls(program);
    }
}
