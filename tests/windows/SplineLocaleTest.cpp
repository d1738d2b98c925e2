// The spline reader takes its numbers with the engine's own parser, not the C runtime's: a
// program whose locale writes one half as "0,5" still reads a file's "0.5" as one half.
#include "splines/SplineFile.h"
#include "splines/SplineFiles.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace {

class CommaLocale : public SplineFiles {
protected:
    void SetUp() override {
        SplineFiles::SetUp();
        if (std::setlocale(LC_ALL, "German_Germany.1252") == nullptr) {
            GTEST_SKIP() << "no German locale";
        }
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        SplineFiles::TearDown();
    }
};

TEST_F(CommaLocale, SplineNumbersReadAsInTheCLocale) {
    // The locale is in force: the runtime's own strtod stops at the point.
    ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
    // Written as text: the library's own number formatting would follow the locale.
    const std::string path =
        writeLines("point.spn", {"1", "0", "0", "2", "1", "20", "0", "1000", "0.5", "0.25", "0.125",
                                 "1.5", "-2.25", "3", "0.5", "0.5", "0.5"});
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(state, path, messages));
    EXPECT_TRUE(messages.messages.empty());
    const Spline* spline = state.splines.find(0);
    ASSERT_NE(spline, nullptr);
    EXPECT_FLOAT_EQ(spline->colour[0], 0.5f);
    EXPECT_FLOAT_EQ(spline->colour[2], 0.125f);
    EXPECT_FLOAT_EQ(spline->controlPoints[0].x, 1.5f);
    EXPECT_FLOAT_EQ(spline->controlPoints[0].y, -2.25f);
}

} // namespace
