/*
 * Joins the headless parts to what the script asks for: the constructor passes on the script's
 * failures and dialog answers and fixes the clock choice, and apply() then turns one scripted
 * event at a time into a queued window message. The program meets that event when it takes the
 * message from the queue, not during apply().
 */
#include "platform/headless/HeadlessPlatform.h"

#include "platform/headless/Screenshot.h"
#include "platform/posix/WorkingDirectory.h"

HeadlessPlatform::HeadlessPlatform(const HeadlessScript& script, std::FILE* messageOutput)
    : headlessWindow(script.width, script.height, script.failures), messages(messageOutput),
      scriptedDialogs(headlessWindow), output(loopbackAudio, script.outputDeviceFails),
      useRealClock(script.realClock), frameMilliseconds(script.frameMilliseconds) {
    for (const auto& [name, actions] : script.dialogs) {
        scriptedDialogs.answer(name, actions);
    }
    for (const auto& answer : script.openFileAnswers) {
        files.answer(answer);
    }
}

Clock& HeadlessPlatform::clock() {
    if (useRealClock) {
        return realClock;
    }
    return virtualClock;
}

std::string HeadlessPlatform::currentDirectory() {
    return workingDirectory();
}

void HeadlessPlatform::advanceClock() {
    if (!useRealClock) {
        virtualClock.advance(static_cast<std::uint32_t>(frameMilliseconds));
    }
}

void HeadlessPlatform::apply(const InputEvent& event) {
    switch (event.kind) {
    case InputKind::KeyDown:
        headlessWindow.keyDown(event.first);
        break;
    case InputKind::KeyUp:
        headlessWindow.keyUp(event.first);
        break;
    case InputKind::MouseMove:
        headlessWindow.moveMouse(event.first, event.second);
        break;
    case InputKind::ButtonDown:
    case InputKind::ButtonUp:
        // The script's parser stores 0 for left and 1 for right.
        headlessWindow.pressButton(event.first == 0 ? MouseButton::Left : MouseButton::Right,
                                   event.kind == InputKind::ButtonDown);
        break;
    case InputKind::Close:
        // Posted rather than destroying the window here, so the program's own WM_CLOSE handling
        // runs.
        headlessWindow.postMessage(WM_CLOSE);
        break;
    case InputKind::Paint:
        headlessWindow.postMessage(WM_PAINT);
        break;
    }
}

bool HeadlessPlatform::saveScreenshot(const std::string& path) const {
    const OsMesaContext& gl = headlessWindow.context();
    // Checked before the file is opened, so an existing picture at that path survives when there
    // is no context.
    if (!gl.valid()) {
        return false;
    }
    return writeScreenshot(path, gl.width(), gl.height(), gl.pixels());
}
