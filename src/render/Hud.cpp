#include "render/Hud.h"

#include "render/Font.h"

#include <GL/gl.h>

#include <cstdio>

namespace {

// Left edge of the text and the depth it lies at, in eye space.
constexpr float HUD_LEFT = -52.0f;
constexpr float HUD_DEPTH = -100.0f;

} // namespace

void drawHud(const Font& hudFont, TextState& text, int framesPerSecond, const char* extraLine,
             float scale) {
    // The font's luminance is premultiplied by its alpha: add the text, let alpha cut the
    // background behind it.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glColor3f(0.0f, 1.0f, 0.0f);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    glPushMatrix();
    glLoadIdentity();
    if (scale != 1.0f) {
        glScalef(scale, scale, scale);
    }
    beginText(text, hudFont);
    char line[HUD_LINE_SIZE];
    drawText(text, "Sandrel #17  (Particles)", HUD_LEFT, 40.0f, HUD_DEPTH);
    std::snprintf(line, sizeof line, "FPS = %d", framesPerSecond);
    drawText(text, line, HUD_LEFT, 38.0f, HUD_DEPTH);
    drawText(text, "Press M to change camera mode", HUD_LEFT, 34.0f, HUD_DEPTH);
    drawText(text, "Press F to fire", HUD_LEFT, 30.0f, HUD_DEPTH);
    if (extraLine != nullptr) {
        drawText(text, extraLine, HUD_LEFT, 26.0f, HUD_DEPTH);
    }
    endText(text);
    glPopMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}
