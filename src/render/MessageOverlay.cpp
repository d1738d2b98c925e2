#include "render/MessageOverlay.h"

#include "render/Font.h"

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>

namespace {

// The HUD's left edge and depth in eye space; the first line sits under the HUD's four and the
// lines follow at its spacing.
constexpr float OVERLAY_LEFT = -52.0f;
constexpr float OVERLAY_TOP = 26.0f;
constexpr float OVERLAY_LINE_STEP = 2.0f;
constexpr float OVERLAY_DEPTH = -100.0f;
// A small level's far plane lies nearer than that depth (the view reaches the level's diagonal
// and 16 units, from 0.8): scaled down about the eye, every point keeps its place on the screen
// and comes inside the view's depth range.
constexpr float OVERLAY_SCALE = 0.1f;

void setTone(OverlayTone tone) {
    switch (tone) {
    case OverlayTone::Error:
        glColor3f(1.0f, 0.25f, 0.25f);
        break;
    case OverlayTone::Warning:
        glColor3f(1.0f, 0.85f, 0.2f);
        break;
    case OverlayTone::Count:
        glColor3f(0.85f, 0.85f, 0.85f);
        break;
    }
}

} // namespace

std::vector<OverlayLine> messageOverlayLines(const std::vector<MapMessage>& messages) {
    std::vector<const MapMessage*> ordered;
    for (const MapMessage& message : messages) {
        ordered.push_back(&message);
    }
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const MapMessage* message) { return message->isError(); });
    const size_t total = ordered.size();
    const size_t limit = static_cast<size_t>(OVERLAY_MESSAGE_LINES);
    // A line counting one more message would take that message's place: show it instead.
    const size_t shown = total > limit ? limit - 1 : total;
    std::vector<OverlayLine> lines;
    for (size_t i = 0; i < shown; ++i) {
        MapMessage message = *ordered[i];
        message.file = std::filesystem::path(message.file).filename().string();
        lines.push_back({formatMessage(message),
                         message.isError() ? OverlayTone::Error : OverlayTone::Warning});
    }
    if (shown < total) {
        lines.push_back({"and " + std::to_string(total - shown) + " more", OverlayTone::Count});
    }
    return lines;
}

void drawMessageOverlay(const Font& hudFont, TextState& text,
                        const std::vector<MapMessage>& messages, MessageOverlay& overlay) {
    if (messages.empty()) {
        return;
    }
    if (messages != overlay.messages) {
        overlay.messages = messages;
        overlay.lines = messageOverlayLines(messages);
    }
    // As the HUD: the font's luminance is premultiplied by its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    glPushMatrix();
    glLoadIdentity();
    glScalef(OVERLAY_SCALE, OVERLAY_SCALE, OVERLAY_SCALE);
    beginText(text, hudFont);
    float y = OVERLAY_TOP;
    for (const OverlayLine& line : overlay.lines) {
        setTone(line.tone);
        drawText(text, line.text.c_str(), OVERLAY_LEFT, y, OVERLAY_DEPTH);
        y -= OVERLAY_LINE_STEP;
    }
    endText(text);
    glPopMatrix();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}
