// The messages of a level file's load drawn over the view, under the HUD: where the author looks
// while playing the level, errors and warnings told apart by their colour.
#pragma once

#include "level/MapFile.h"

#include <string>
#include <vector>

struct Font;
struct TextState;

// Lines of messages the overlay shows; past them the last line counts the rest.
inline constexpr int OVERLAY_MESSAGE_LINES = 6;

enum class OverlayTone { Error, Warning, Count };

struct OverlayLine {
    std::string text;
    OverlayTone tone = OverlayTone::Warning;
};

// What the overlay shows of the messages: errors first, then warnings, each as formatMessage
// gives it with the file named without its folder; past OVERLAY_MESSAGE_LINES lines, the last
// one says "and N more".
std::vector<OverlayLine> messageOverlayLines(const std::vector<MapMessage>& messages);

// The lines last drawn and the messages they were made from: they are made again only when the
// messages change, so that a steady frame allocates nothing.
struct MessageOverlay {
    std::vector<MapMessage> messages;
    std::vector<OverlayLine> lines;
};

// Draws the messages' lines with the HUD's font at the HUD's depth, under its lines; nothing for
// no messages. Leaves lighting and the depth test enabled and blending disabled, as drawHud does.
void drawMessageOverlay(const Font& hudFont, TextState& text,
                        const std::vector<MapMessage>& messages, MessageOverlay& overlay);
