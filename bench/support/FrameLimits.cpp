/*
 * Gives a benchmark two yardsticks for a frame: recorded GL commands called back from a display
 * list, and a bare two-layer fill. capture() comes before replay(), which calls whatever list it
 * left. Both paths end in glFlush and glFinish, so a clock around them covers finished drawing
 * rather than queued commands. The GL context must be current throughout, the destructor included.
 */
#include "FrameLimits.h"

#include "BenchProgram.h"
#include "app/Lifecycle.h"
#include "lighting/Lightmap.h"

#include <algorithm>

FrameCapture::~FrameCapture() {
    if (list != 0) {
        glDeleteLists(list, 1);
    }
}

void FrameCapture::capture(BenchProgram& bench) {
    // Frees the earlier recording first, so one object never owns two lists; 0 stands for none.
    if (list != 0) {
        glDeleteLists(list, 1);
    }
    list = glGenLists(1);
    bench.platform->advanceClock();
    glNewList(list, GL_COMPILE_AND_EXECUTE);
    renderFrame(*bench.program);
    glEndList();
    glFlush();
    glFinish();
}

void FrameCapture::replay() const {
    glCallList(list);
    glFlush();
    glFinish();
}

namespace {

// How often the wall image repeats across the screen, about as often as on a room's wall.
constexpr float FILL_REPEATS = 4.0f;

const Lightmap* firstLightmap(const BspTree& tree) {
    for (int id = 1; id <= tree.leafCount; ++id) {
        // Leaf ids run from 1 to leafCount, both included.
        const BspNode* leaf = findLeafNode(tree, id);
        if (leaf != nullptr && leaf->lightmaps != nullptr && leaf->polygonCount() > 0) {
            return &leaf->lightmaps[0];
        }
    }
    return nullptr;
}

void screenQuad(float repeats) {
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(repeats, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(repeats, repeats);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, repeats);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
}

} // namespace

FillFrame::FillFrame(BenchProgram& bench) {
    baseTexture = bench.program->textures[WALL_IMAGE].glName;
    if (const Lightmap* lightmap = firstLightmap(bench.program->world.tree)) {
        lightmapTexture = lightmap->glName;
    }
}

void FillFrame::draw() const {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
    glBindTexture(GL_TEXTURE_2D, baseTexture);
    screenQuad(FILL_REPEATS);
    glEnable(GL_BLEND);
    // The result is lightmap × wall + wall × lightmap, twice their product: a wall value of 0.6
    // stays 0.6 under a lightmap of 0.5 and becomes 0.9 under 0.75.
    glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
    glBindTexture(GL_TEXTURE_2D, lightmapTexture);
    screenQuad(1.0f);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glFlush();
    glFinish();
}

double median(double* samples, int count) {
    if (count <= 0) {
        return 0.0;
    }
    std::sort(samples, samples + count);
    // Sorted 1, 2, 4, 9 average indexes 1 and 2 to give 3; three samples give index 1.
    return count % 2 == 1 ? samples[count / 2]
                          : 0.5 * (samples[count / 2 - 1] + samples[count / 2]);
}
