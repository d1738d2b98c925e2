// The two limits an engine frame is measured against, on the same context and at the same size:
//
// - the replay: the very commands one engine frame sends (triangles, texture binds, blend and
//   texture-environment states, matrix pushes and pops, the HUD), recorded into a display list
//   while that frame runs and then called back; the engine's frame divided by the replay is what
//   the engine itself adds to drawing what it draws;
// - the fill: clearing the buffers and two full-screen textured quads, the second with the
//   lightmap pass's blend, the least a lightmapped frame can cost at that size.
#pragma once

#include <GL/gl.h>

class BenchProgram;

class FrameCapture {
public:
    FrameCapture() = default;
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    // Runs one engine frame of the program while compiling everything it sends into a display
    // list (compile and execute, so the frame also draws and reads back its state as usual).
    void capture(BenchProgram& bench);
    // Calls the recorded frame and presents it as the main loop does (glFlush, glFinish).
    void replay() const;
    bool captured() const { return list != 0; }

private:
    GLuint list = 0;
};

class FillFrame {
public:
    // Takes the wall image and the first leaf's first lightmap of the started program.
    explicit FillFrame(BenchProgram& bench);
    // glClear, a full-screen quad with the wall texture tiled as on a wall, the same quad with
    // the lightmap multiplied on (GL_DST_COLOR, GL_SRC_COLOR), presented like a frame. Leaves
    // the program's GL state as it found it.
    void draw() const;

private:
    GLuint baseTexture = 0;
    GLuint lightmapTexture = 0;
};

// The median of the samples (which it sorts); 0 for none.
double median(double* samples, int count);
