// The spline file's numbers are read as atof reads them in the C locale, by the engine's own code:
// the same on every platform. Each case is the first coordinate of a file's one spline.
#include "SplineFiles.h"
#include "splines/SplineFile.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

using SplineNumbers = SplineFiles;

// One spline of order 2 with two control points; the first coordinate is on line 12.
std::vector<std::string> withFirstCoordinate(const std::string& text) {
    return {"1",    "0",     "0",  "2", "1", "20", "0", "1000", "0.5",
            "0.25", "0.125", text, "0", "0", "0",  "0", "0"};
}

TEST_F(SplineNumbers, ReadLikeAtofInTheCLocale) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"2.5", 2.5f},
        {" \t 2.5", 2.5f},
        {"+2.5", 2.5f},
        {"-.5", -0.5f},
        {"8.", 8.0f},
        {"2E2", 200.0f},
        {".5e1", 5.0f},
        {"1e", 1.0f},
        {"1e+", 1.0f},
        {"1e-400", 0.0f},
        {"-1e-400", 0.0f},
        {"5 apples", 5.0f},
        {"1,5", 1.0f},
        {"0x10", 16.0f},
        {"0X1a", 26.0f},
        {"-0x1p-2", -0.25f},
        {"0x1.8p1", 3.0f},
        {"0x.8", 0.5f},
        {"0x1p", 1.0f},
        {"0x", 0.0f},
        {"0xg", 0.0f},
        {"0x-1", 0.0f},
        {"0x.", 0.0f},
        {"+-1", 0.0f},
        {"--1", 0.0f},
        {"- 1", 0.0f},
        {"abc", 0.0f},
        {"", 0.0f},
        {"1e38", 1e38f},
        {"0.000001", 1e-6f},
        {"0x1p-149", 1.4e-45f},
        {"1e-99999999999999999999999", 0.0f},
        // The largest float as it is usually written, just above its exact value, and the
        // last double below the halfway point to the next power of two: they round to it.
        {"3.40282347e+38", FLT_MAX},
        {"-3.40282347e+38", -FLT_MAX},
        {"0x1.fffffefffffffp127", FLT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        SplineState state;
        RecordingMessageBoxes messages;
        ASSERT_TRUE(
            readSplineFile(state, writeLines("number.spn", withFirstCoordinate(c.text)), messages));
        EXPECT_TRUE(messages.messages.empty());
        const Spline* spline = state.splines.find(0);
        ASSERT_NE(spline, nullptr);
        EXPECT_FLOAT_EQ(spline->controlPoints[0].x, c.value);
    }
}

// Infinities, NaNs and values too large for a float, however they are written, are refused.
TEST_F(SplineNumbers, NonFiniteAndHugeValuesAreBadNumbers) {
    for (const char* text :
         {"inf", "-INF", "Infinity", "nan", "NAN(123)", "-nan", "1e400", "-1e400", "1e39",
          "0x1p2000", "0x1p128", "1e99999999999999999999999",
          // Halfway between the largest float and 2^128: rounds to an infinite float.
          "0x1.ffffffp127", "-0x1.ffffffp127"}) {
        SCOPED_TRACE(text);
        SplineState state;
        RecordingMessageBoxes messages;
        EXPECT_FALSE(
            readSplineFile(state, writeLines("number.spn", withFirstCoordinate(text)), messages));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, "Bad number on line 12 of the spline data file");
    }
}

} // namespace
