/*
 * Sets OpenGL's fixed drawing state and, separately, the viewport and projection that depend on
 * the window's size.
 */
#include "app/GlSetup.h"

#include "render/Frustum.h"

#include <GL/gl.h>
#include <GL/glu.h>

void setupGL() {
    glCullFace(GL_BACK);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDepthFunc(GL_LESS);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_NORMALIZE);
    glEnable(GL_CULL_FACE);
}

void resizeView(int width, int height) {
    // Keeps the aspect ratio from dividing by zero: 800 by 0 is treated as 800 by 1.
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, static_cast<double>(width) / static_cast<double>(height),
                   NEAR_DISTANCE, FAR_DISTANCE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
