// The program's lifecycle: the entry point with its window and dialogs, start-up, the main loop,
// one frame, and the two ways of ending (the shutdown sequence, and the cancelled start).
#pragma once

#include "app/CommandLine.h"

class Platform;
struct Program;

// Told about every main-loop pass, for runners that feed input and take pictures or state.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Before the pass's messages are taken from the queue; passes count from 1.
    virtual void passStarting(int pass, Program& program) = 0;
    // After the pass's frame has been presented and its frame time measured and handed out,
    // before the controls are read.
    virtual void framePresented(int pass, Program& program) = 0;
};

// The whole program on a platform: returns its exit code, 0 for a normal end (the quit keys, a
// cancelled start dialog) and 1 when the display, the window, its rendering context, the
// textures, the level file or a file or device the command line names failed. Without a level
// file the program plays the built-in level; the command line's textureFolders hold the level
// file's own images, before the folder beside it, and its device and spline answer the dialogs.
int runProgram(Platform& platform, RunObserver* observer = nullptr,
               const CommandLine& commandLine = {});

// Builds the world, the built-in level or the level file; true when the ten textures loaded and
// the level file, if any, did. The rest runs whatever that result is.
bool startUp(Program& program);

// One frame: clears, moves and collides the camera, finds what is visible and draws it. The
// caller presents it.
void renderFrame(Program& program);

// renderFrame's collision step: the current camera's move since previousCamera, collided and
// slid against the level (the built-in level's polygons, or those of a level file near the move);
// in walk mode the body's walk of the frame instead.
void collideCamera(Program& program);

// renderFrame's list of the leaves the drawer visits (drawnLeaves): this frame's visibleLeaves
// and the leaves holding live particles, ascending and each once, as the drawer wants them.
void noteDrawnLeaves(Program& program);

// Passes until the quit message arrives; returns the program's exit code.
int mainLoop(Program& program, RunObserver* observer);

// The WM_CLOSE sequence: releases everything, writes the log line, closes the console, restores
// the display and destroys the context and the window. Runs once.
void shutdown(Program& program);

// The cancelled start dialog: releases the arrays, builds nothing and posts the quit message.
void cancelStart(Program& program);
