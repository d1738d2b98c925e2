// The headless runner's script: a plain text file, one command per line, '#' to the end of a
// line is a comment. Settings and dialog answers come first; "frame N" starts the list of what
// happens in main-loop pass N (input before the frame, pictures and state after it).
//
//   window 800 600              size of the desktop, the window and the off-screen buffer
//   clock 20 | clock real       milliseconds per frame on a virtual clock, or the real clock
//   frames 300                  run at least this many frames
//   map <path>                  play this level file instead of the built-in level
//   textures <folder>           a folder of its images, searched in the order of these lines
//   fail <step>                 display: there is none; window-class, window, pixel-format,
//                               set-pixel-format, context, make-current: that step of creating
//                               the window fails; output-device: no output device opens
//   startdlg ok [path]          confirm the start dialog, after typing path if one is given
//   startdlg cancel             cancel it
//   device <entry> [low]        pick an output-device entry, tick "low quality" if asked, OK
//   dialog <NAME> <action>      one user action in a dialog: type <id> <text>, click <id>,
//                               select <id> <index>, doubleclick <id> <index>, cancel
//   openfile <path> | cancel    the answer to the next open-file dialog
//   frame <N>                   the following lines belong to pass N
//     key down|up <key>         a virtual-key code (0x26, 38), a letter or digit, or a name
//                               (ESCAPE, SPACE, LEFT, UP, RIGHT, DOWN, PRIOR, NEXT, NUMPAD0-9,
//                               F1 … F12)
//     mouse <x> <y>             the mouse moves to x, y
//     button left|right down|up
//     close                     the window manager asks the window to close
//     paint                     the window is exposed
//     pose X Y Z YAW PITCH      the camera at eye (X, Y, Z) of the level file's map, turned to
//                               yaw degrees (0 along +x, 90 along +y) and pitch degrees (up
//                               positive), before the pass's frame (needs a map line)
//     view normal|textures|lighting|wireframe
//                               what a level file's surfaces show from the pass's frame on
//                               (needs a map line)
//     styles steady|animated    a level file's light styles held at their baked value, or
//                               animated as the clock goes (the default), from the pass's frame
//                               on (needs a map line)
//     timerefresh               after the frame, draw 128 frames turning the camera a full
//                               turn about the vertical and print how long they took
//     wait-reload SECONDS       after the frame (and its pictures and dump), wait in real time
//                               up to SECONDS for the level file's next reload to end, loaded
//                               or failed, and print which (needs a map line)
//     dump                      print one JSON line of the program's state
//     screenshot <file>         write the frame as a TGA, or a PNG if the name ends in .png
//
// The run ends after the last frame named (or "frames"), by closing the window, or earlier when
// the program quits by itself.
#pragma once

#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/ScriptedDialogs.h"

#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum class InputKind {
    KeyDown,
    KeyUp,
    MouseMove,
    ButtonDown,
    ButtonUp,
    Close,
    Paint,
};

struct InputEvent {
    InputKind kind = InputKind::KeyDown;
    // Key code, or the mouse position (x, y), or the button (0 left, 1 right).
    int first = 0;
    int second = 0;
};

// A camera pose in a level file's map coordinates: the eye, the yaw in degrees (0 along the map's
// +x, 90 along its +y) and the pitch in degrees (up positive).
struct ScriptPose {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double yaw = 0.0;
    double pitch = 0.0;
};

struct FrameScript {
    // Where the camera is put before the pass's frame, if anywhere.
    std::optional<ScriptPose> pose;
    // What a level file's surfaces show from this pass's frame on, if it changes: "normal",
    // "textures" or "lighting".
    std::optional<std::string> view;
    // Whether a level file's light styles hold still from this pass's frame on, if it changes.
    std::optional<bool> stylesSteady;
    std::vector<InputEvent> input;
    bool dump = false;
    // After the frame: 128 frames turning the camera once around, timed.
    bool timeRefresh = false;
    // Last after the frame: the real seconds to wait for the next reload to end.
    std::optional<double> waitReload;
    std::vector<std::string> screenshots;
};

struct HeadlessScript {
    int width = 640;
    int height = 480;
    // Milliseconds per frame; 0 with realClock.
    int frameMilliseconds = 20;
    bool realClock = false;
    int frames = 0;
    HeadlessFailures failures;
    // No output device opens: the device probe and the sound start-up find none.
    bool outputDeviceFails = false;
    std::map<std::string, std::vector<DialogAction>> dialogs;
    std::vector<std::optional<std::string>> openFileAnswers;
    std::map<int, FrameScript> frameScripts;
    // The level file the program plays instead of the built-in level, and the folders of its
    // images, in order, that come before the one beside it.
    std::optional<std::string> mapPath;
    std::vector<std::string> textureFolders;

    // The last frame the run renders.
    int lastFrame() const;
};

// Parses a script; false with "line N: what is wrong" in error.
bool parseScript(std::istream& input, HeadlessScript& script, std::string& error);

// A key as the script names it: a number, a letter or digit, or a VK_ name (with or without the
// prefix). -1 when it names no key.
int parseKey(const std::string& name);
