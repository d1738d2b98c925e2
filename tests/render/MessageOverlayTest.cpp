// What the messages overlay shows of a load's messages: errors before warnings, each as the
// compiler prints it with the file's folder left out, and a count of the rest past a few lines.
#include "render/MessageOverlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds lists of map messages to messageOverlayLines and checks the text and tone of the lines
// that come back. The first test puts an error between two warnings to see the order change; the
// second varies only the number of messages to find where a count takes over the last line. The
// warnings built here differ only in their line number, so that number tells which message an
// overlay line came from.
MapMessage warning(int line) {
    return mapMessage(MessageSeverity::Warning, "levels/maps/e1m1.map", {line, 1},
                      "brush has no volume; the brush is skipped");
}

std::vector<std::string> texts(const std::vector<OverlayLine>& lines) {
    std::vector<std::string> out;
    for (const OverlayLine& line : lines) {
        out.push_back(line.text);
    }
    return out;
}

TEST(MessageOverlayTest, ShowsErrorsFirstThenWarningsWithTheirTones) {
    // The error has an empty position, so its expected text goes straight from the file name to
    // the severity.
    const std::vector<MapMessage> messages = {
        warning(3), mapMessage(MessageSeverity::Error, "levels/maps/e1m1.map", {}, "no face"),
        warning(9)};
    const std::vector<OverlayLine> lines = messageOverlayLines(messages);
    EXPECT_EQ(texts(lines),
              (std::vector<std::string>{
                  "e1m1.map: error: no face",
                  "e1m1.map:3:1: warning: brush has no volume; the brush is skipped",
                  "e1m1.map:9:1: warning: brush has no volume; the brush is skipped"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].tone, OverlayTone::Error);
    EXPECT_EQ(lines[1].tone, OverlayTone::Warning);
    EXPECT_EQ(lines[2].tone, OverlayTone::Warning);
}

TEST(MessageOverlayTest, PastAFewLinesTheLastCountsTheRest) {
    struct Case {
        int messages;
        size_t lines;
        std::string last;
    };
    // The strings fit a limit of six lines and must change along with OVERLAY_MESSAGE_LINES. The
    // count takes up a line itself, so seven messages give five shown and "and 2 more", and forty
    // give five shown and "and 35 more".
    const Case cases[] = {
        {0, 0, ""},
        {OVERLAY_MESSAGE_LINES, OVERLAY_MESSAGE_LINES,
         "e1m1.map:6:1: warning: brush has no volume; the brush is skipped"},
        {OVERLAY_MESSAGE_LINES + 1, OVERLAY_MESSAGE_LINES, "and 2 more"},
        {40, OVERLAY_MESSAGE_LINES, "and 35 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messages);
        std::vector<MapMessage> messages;
        for (int i = 1; i <= c.messages; ++i) {
            messages.push_back(warning(i));
        }
        const std::vector<OverlayLine> lines = messageOverlayLines(messages);
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 0) {
            continue;
        }
        EXPECT_EQ(lines.back().text, c.last);
        EXPECT_EQ(lines.back().tone,
                  c.last.starts_with("and ") ? OverlayTone::Count : OverlayTone::Warning);
    }
}

} // namespace
