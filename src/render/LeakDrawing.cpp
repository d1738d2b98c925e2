/*
 * Draws a polyline twice in immediate mode, changing fixed-function state only between a push and
 * a pop of the attribute stack.
 */
#include "render/LeakDrawing.h"

#include <GL/gl.h>

namespace {

void drawLine(const std::vector<Vector>& path, const unsigned char colour[3]) {
    glColor3ub(colour[0], colour[1], colour[2]);
    glBegin(GL_LINE_STRIP);
    for (const Vector& point : path) {
        glVertex3f(point.x, point.y, point.z);
    }
    glEnd();
}

} // namespace

void drawLeak(const std::vector<Vector>& path) {
    // These groups hold the enable flags, line width and current colour changed below.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glLineWidth(LEAK_LINE_WIDTH);
    glDisable(GL_DEPTH_TEST);
    drawLine(path, LEAK_HIDDEN_COLOUR);
    glEnable(GL_DEPTH_TEST);
    drawLine(path, LEAK_SEEN_COLOUR);
    glPopAttrib();
}
