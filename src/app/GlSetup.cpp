#include "app/GlSetup.h"

#include "world/World.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// World units past the scene box's diagonal: the free camera may stand a little outside the
// box, and a face on its far corner must not lie on the far plane itself.
constexpr double LEVEL_FAR_MARGIN = 16.0;

} // namespace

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

void resizeView(int width, int height, double farDistance) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(FIELD_OF_VIEW, static_cast<double>(width) / static_cast<double>(height),
                   NEAR_DISTANCE, farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

double levelFarDistance(const World& world) {
    const Vector size = world.sceneMax - world.sceneMin;
    return static_cast<double>(magnitude(size)) + LEVEL_FAR_MARGIN;
}

void reachFarDistance(Frustum& frustum, double farDistance) {
    frustum.farDistance = farDistance;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    resizeView(viewport[2], viewport[3], farDistance);
}
