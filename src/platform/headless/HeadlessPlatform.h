// The platform of the headless runner and of the tests that run the whole program: an OSMesa
// window, a virtual (or the real) clock, dialogs and the open-file dialog answered by a script,
// message boxes printed and recorded, a console that only counts, and sound mixed into memory by
// OpenAL Soft's loopback device (or, when the script makes it fail, no output device at all).
#pragma once

#include "platform/Platform.h"
#include "platform/audio/OpenAlAudio.h"
#include "platform/headless/HeadlessConsole.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/PrintingMessageBoxes.h"
#include "platform/headless/RefusingAudio.h"
#include "platform/headless/Script.h"
#include "platform/headless/ScriptedDialogs.h"
#include "platform/headless/VirtualClock.h"
#include "platform/posix/SteadyClock.h"

#include <cstdio>

class HeadlessPlatform : public Platform {
public:
    // Message boxes go to messageOutput (null: only recorded).
    explicit HeadlessPlatform(const HeadlessScript& script, std::FILE* messageOutput = stdout);

    Window& window() override { return headlessWindow; }
    Clock& clock() override;
    MessageBoxes& messageBoxes() override { return messages; }
    ModalDialogs& dialogs() override { return scriptedDialogs; }
    FileDialogs& fileDialogs() override { return files; }
    Console& console() override { return headlessConsole; }
    Audio& audio() override { return output; }
    std::string currentDirectory() override;
    std::string programFolder() override { return {}; }

    // One frame's worth of virtual time; nothing with the real clock.
    void advanceClock();
    // Queues one scripted input event.
    void apply(const InputEvent& event);
    // Writes the last presented frame; false when there is no picture or no file.
    bool saveScreenshot(const std::string& path) const;

    HeadlessWindow headlessWindow;
    VirtualClock virtualClock;
    SteadyClock realClock;
    PrintingMessageBoxes messages;
    ScriptedDialogs scriptedDialogs;
    ScriptedFileDialogs files;
    HeadlessConsole headlessConsole;
    OpenAlAudio loopbackAudio{AudioOutput::Loopback};
    // The loopback device, or none that opens when the script says so.
    RefusingAudio output;

private:
    bool useRealClock;
    int frameMilliseconds;
};
