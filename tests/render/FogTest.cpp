/*
 * Checks how a map's fog value is read and how the fog looks when drawn. The first half runs
 * parseFog over a table of strings, each with the settings expected or none. The second half hands
 * settings straight to applyFog, draws two white faces at different depths and reads their pixels
 * back.
 */
#include "render/Fog.h"

#include "support/GlTest.h"

#include <GL/gl.h>

#include <optional>
#include <string>

namespace {

struct FogCase {
    const char* label;
    const char* value;
    std::optional<FogSettings> expected;
};

FogSettings fog(float density, float r, float g, float b) {
    FogSettings settings;
    settings.density = density;
    settings.colour[0] = r;
    settings.colour[1] = g;
    settings.colour[2] = b;
    return settings;
}

class FogValue : public ::testing::TestWithParam<FogCase> {};

TEST_P(FogValue, ParsesAsTheEngineReadsNumbers) {
    const FogCase& c = GetParam();
    const std::optional<FogSettings> parsed = parseFog(c.value);
    // Asserted, not just expected: past this point both optionals are filled or both are empty, so
    // the return below covers the empty case and the comparisons can read both.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << '"' << c.value << '"';
    if (!parsed) {
        return;
    }
    EXPECT_FLOAT_EQ(parsed->density, c.expected->density);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(parsed->colour[i], c.expected->colour[i]);
    }
}

const float GREY = DEFAULT_FOG_GREY;

// A density alone takes the default grey for all three colours, but one or two colours are
// refused. The density must be above 0, and colours must lie between 0 and 1. The labels become
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Values, FogValue,
    ::testing::Values(
        FogCase{"Full", "0.05 0.3 0.4 0.5", fog(0.05f, 0.3f, 0.4f, 0.5f)},
        FogCase{"DensityAloneIsGrey", "0.05", fog(0.05f, GREY, GREY, GREY)},
        FogCase{"TabsAndSpaces", "  0.1\t1 0 0  ", fog(0.1f, 1, 0, 0)},
        FogCase{"Exponent", "1e-2 1 1 1", fog(0.01f, 1, 1, 1)},
        FogCase{"PlusSign", "+0.05", fog(0.05f, GREY, GREY, GREY)},
        FogCase{"OneColourMissing", "0.05 0.3 0.4", std::nullopt},
        FogCase{"TwoColoursMissing", "0.05 0.3", std::nullopt},
        FogCase{"OneTooMany", "0.05 0.3 0.3 0.3 1", std::nullopt},
        FogCase{"Empty", "", std::nullopt}, FogCase{"Blank", "   ", std::nullopt},
        FogCase{"Word", "thick", std::nullopt}, FogCase{"TrailingJunk", "0.05x", std::nullopt},
        FogCase{"Negative", "-0.05", std::nullopt}, FogCase{"ZeroIsNoFog", "0", std::nullopt},
        FogCase{"CommaDensity", "0,05", std::nullopt},
        FogCase{"CommaColours", "0.05 0,3 0,3 0,3", std::nullopt},
        FogCase{"ColourAboveOne", "0.05 2 0 0", std::nullopt},
        FogCase{"NegativeColour", "0.05 0 -0.1 0", std::nullopt},
        FogCase{"NotANumber", "nan", std::nullopt}, FogCase{"TooLarge", "1e999", std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

class FogDrawing : public GlTest {};

// White faces under a blue fog of the density a map writes: the face 5 units away stays white,
// the one at 133 units (half the fog there, at density 0.05) is half blue.
TEST_F(FogDrawing, DarkensFarFacesTowardsTheColour) {
    glViewport(0, 0, 256, 256);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Under this projection depth doesn't change size: each face fills one half of the view,
    // whether it is 5 or 133 units away.
    glOrtho(-1, 1, -1, 1, 0, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    applyFog(fog(0.05f, 0, 0, 1));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    glColor3f(1, 1, 1);
    for (const auto& [left, depth] : {std::pair{-1.0f, 5.0f}, {0.0f, 133.0f}}) {
        glBegin(GL_QUADS);
        glVertex3f(left, -1, -depth);
        glVertex3f(left + 1, -1, -depth);
        glVertex3f(left + 1, 1, -depth);
        glVertex3f(left, 1, -depth);
        glEnd();
    }
    glFinish();
    // Four bytes per pixel, 256 pixels per row: row 128, column 64 is the middle of the left, near
    // face, and column 192 that of the right, far one.
    const std::uint8_t* nearPixel = &gl.pixels()[(128 * 256 + 64) * 4];
    const std::uint8_t* farPixel = &gl.pixels()[(128 * 256 + 192) * 4];
    EXPECT_GT(nearPixel[0], 245);
    // Halfway from white to blue, red and green fall from 255 to about 128, while blue stays full.
    EXPECT_NEAR(farPixel[0], 128, 20);
    EXPECT_NEAR(farPixel[1], 128, 20);
    EXPECT_GT(farPixel[2], 245);

    // Without settings, applyFog must switch off the fog that the earlier call enabled.
    applyFog(std::nullopt);
    EXPECT_FALSE(glIsEnabled(GL_FOG));
}

} // namespace
