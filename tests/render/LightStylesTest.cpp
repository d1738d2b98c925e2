// Animated light styles: the values each style takes in time, the pages combined with their
// styled layers on the CPU, and the GL textures brought up to date rectangle by rectangle.
#include "render/LightStyles.h"
#include "render/LevelFileGl.h"

#include "AllocationCounter.h"
#include "support/GlTest.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int SAMPLED_STEPS = 600;

std::vector<double> sequence(int style) {
    std::vector<double> values;
    for (int step = 0; step < SAMPLED_STEPS; ++step) {
        values.push_back(lightStyleValue(style, step));
    }
    return values;
}

TEST(LightStyles, EveryValueLiesBetweenZeroAndTwoAndStyleZeroIsSteady) {
    for (int style = 0; style < LIGHT_STYLE_COUNT; ++style) {
        for (int step = -100; step < 2000; ++step) {
            const double value = lightStyleValue(style, step);
            ASSERT_GE(value, 0.0) << "style " << style << ", step " << step;
            ASSERT_LE(value, 2.0) << "style " << style << ", step " << step;
            if (style == 0) {
                ASSERT_EQ(value, 1.0) << "step " << step;
            }
        }
    }
}

// Styles 1..12 each follow a pattern of their own that changes in time; 13 on repeat them.
TEST(LightStyles, TwelveDistinctPatternsRepeatThroughTheStyleNumbers) {
    std::vector<std::vector<double>> patterns;
    for (int style = 1; style <= LIGHT_STYLE_PATTERNS; ++style) {
        patterns.push_back(sequence(style));
        const std::vector<double>& values = patterns.back();
        EXPECT_NE(*std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()))
            << "style " << style << " never changes";
    }
    for (size_t a = 0; a < patterns.size(); ++a) {
        for (size_t b = a + 1; b < patterns.size(); ++b) {
            EXPECT_NE(patterns[a], patterns[b]) << "styles " << a + 1 << " and " << b + 1;
        }
    }
    for (int style = LIGHT_STYLE_PATTERNS + 1; style < LIGHT_STYLE_COUNT; ++style) {
        EXPECT_EQ(sequence(style), patterns[static_cast<size_t>((style - 1) % 12)])
            << "style " << style;
    }
}

TEST(LightStyles, TheValuesStepTenTimesASecondAndHoldAtOneWhenSteady) {
    EXPECT_EQ(lightStyleStep(0.0), 0);
    EXPECT_EQ(lightStyleStep(0.099), 0);
    EXPECT_EQ(lightStyleStep(0.1001), 1);
    EXPECT_EQ(lightStyleStep(2.55), 25);
    for (int step : {0, 7, 123}) {
        const LightStyleWeights animated = lightStyleWeights(step, false);
        const LightStyleWeights steady = lightStyleWeights(step, true);
        for (int style = 0; style < LIGHT_STYLE_COUNT; ++style) {
            const auto s = static_cast<size_t>(style);
            EXPECT_EQ(steady[s], FULL_STYLE_WEIGHT);
            EXPECT_NEAR(animated[s], lightStyleValue(style, step) * FULL_STYLE_WEIGHT, 0.5);
        }
    }
}

// A 4 × 4 page of one grey, and layers on it.
LevelLightmaps greyPage(std::uint8_t grey) {
    LevelLightmaps lightmaps;
    lightmaps.pages.push_back({4, 4, std::vector<std::uint8_t>(4 * 4 * 3, grey)});
    return lightmaps;
}

StyledLightmap layer(int style, int x, int y, int width, int height, std::uint8_t value) {
    return {style,
            0,
            x,
            y,
            width,
            height,
            std::vector<std::uint8_t>(static_cast<size_t>(width * height * 3), value)};
}

int texel(const StyledPages& pages, int x, int y) {
    return pages.pageBytes(0)[(y * 4 + x) * 3];
}

LightStyleWeights weightsOf(int style1, int style2) {
    LightStyleWeights weights = lightStyleWeights(0, true);
    weights[1] = style1;
    weights[2] = style2;
    return weights;
}

// Page + value · layer, per style, clamped: at texel (1, 1) under the layers of both styles, at
// (3, 1) under style 2's alone, which only overlaps the rectangle of the first, and at (0, 0)
// under none.
TEST(LightStyles, APageTexelIsItsSteadyLightPlusEachLayerAtItsStylesValue) {
    struct Case {
        int style1;
        int style2;
        int both;
        int second;
        int none;
    };
    const Case cases[] = {
        {FULL_STYLE_WEIGHT, FULL_STYLE_WEIGHT, 10 + 40 + 20, 10 + 20, 10},
        {0, 0, 10, 10, 10},
        {2 * FULL_STYLE_WEIGHT, 0, 10 + 80, 10, 10},
        {FULL_STYLE_WEIGHT / 2, 2 * FULL_STYLE_WEIGHT, 10 + 20 + 40, 10 + 40, 10},
    };
    LevelLightmaps lightmaps = greyPage(10);
    lightmaps.styled = {layer(1, 0, 1, 2, 2, 40), layer(2, 1, 1, 3, 1, 20)};
    for (const Case& c : cases) {
        StyledPages pages;
        std::vector<std::string> problems;
        pages.prepare(lightmaps, problems);
        EXPECT_TRUE(problems.empty());
        pages.update(weightsOf(c.style1, c.style2));
        EXPECT_EQ(texel(pages, 1, 1), c.both) << c.style1 << ", " << c.style2;
        EXPECT_EQ(texel(pages, 3, 1), c.second) << c.style1 << ", " << c.style2;
        EXPECT_EQ(texel(pages, 0, 0), c.none) << c.style1 << ", " << c.style2;
    }
    // The sum stops at 255.
    lightmaps.styled = {layer(1, 0, 0, 4, 4, 200), layer(2, 0, 0, 4, 4, 200)};
    StyledPages pages;
    std::vector<std::string> problems;
    pages.prepare(lightmaps, problems);
    pages.update(weightsOf(FULL_STYLE_WEIGHT, FULL_STYLE_WEIGHT));
    EXPECT_EQ(texel(pages, 2, 2), 255);
    // The steady page itself is never written.
    EXPECT_EQ(lightmaps.pages[0].rgb, std::vector<std::uint8_t>(4 * 4 * 3, 10));
}

TEST(LightStyles, OnlyTheRectanglesOfAChangedStyleAreRecombinedAndNothingIsAllocated) {
    LevelLightmaps lightmaps = greyPage(0);
    lightmaps.styled = {layer(1, 0, 0, 2, 2, 50), layer(2, 2, 2, 2, 2, 50)};
    StyledPages pages;
    std::vector<std::string> problems;
    pages.prepare(lightmaps, problems);
    EXPECT_EQ(pages.update(weightsOf(FULL_STYLE_WEIGHT, FULL_STYLE_WEIGHT)).size(), 2u);
    startCountingAllocations();
    const size_t unchanged = pages.update(weightsOf(FULL_STYLE_WEIGHT, FULL_STYLE_WEIGHT)).size();
    const std::vector<StyledRectangle>& changed = pages.update(weightsOf(FULL_STYLE_WEIGHT, 0));
    EXPECT_EQ(stopCountingAllocations(), 0);
    EXPECT_EQ(unchanged, 0u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].x, 2);
    EXPECT_EQ(changed[0].y, 2);
    EXPECT_EQ(changed[0].width, 2);
    EXPECT_EQ(changed[0].height, 2);
    EXPECT_EQ(texel(pages, 3, 3), 0);
    EXPECT_EQ(texel(pages, 0, 0), 50);
}

TEST(LightStyles, ALayerThatDoesNotFitItsPageIsLeftOutWithAProblem) {
    struct Case {
        StyledLightmap layer;
        const char* problem;
    };
    StyledLightmap shortBytes = layer(1, 0, 0, 2, 2, 9);
    shortBytes.rgb.pop_back();
    StyledLightmap otherPage = layer(1, 0, 0, 2, 2, 9);
    otherPage.page = 1;
    const Case cases[] = {
        {layer(0, 0, 0, 2, 2, 9), "style 0 is not one of 1 to 63"},
        {layer(64, 0, 0, 2, 2, 9), "style 64 is not one of 1 to 63"},
        {otherPage, "page 1 does not exist"},
        {layer(1, 3, 0, 2, 2, 9), "its rectangle lies off its page"},
        {layer(1, -1, 0, 2, 2, 9), "its rectangle lies off its page"},
        {layer(1, 0, 0, 0, 2, {}), "its rectangle lies off its page"},
        {shortBytes, "its bytes do not fill its rectangle"},
    };
    for (const Case& c : cases) {
        LevelLightmaps lightmaps = greyPage(5);
        lightmaps.styled = {c.layer};
        StyledPages pages;
        std::vector<std::string> problems;
        pages.prepare(lightmaps, problems);
        ASSERT_EQ(problems.size(), 1u) << c.problem;
        EXPECT_EQ(problems[0], std::string("styled light layer 1 is left out: ") + c.problem);
        EXPECT_TRUE(pages.empty());
        EXPECT_TRUE(pages.update(weightsOf(0, 0)).empty());
        EXPECT_EQ(texel(pages, 1, 1), 5);
    }
}

// The GL side: a level file with one 8 × 8 page and a layer for each of styles 1 and 2, on the
// faces of leaves 1 and 2.
class StyledTextures : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        file.lightmaps.pages.push_back({8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 30)});
        file.lightmaps.styled = {{1, 0, 1, 1, 3, 2, std::vector<std::uint8_t>(3 * 2 * 3, 60)},
                                 {2, 0, 4, 5, 2, 2, std::vector<std::uint8_t>(2 * 2 * 3, 90)}};
        file.lightmaps.faces = {{faceAt(2, 2, 1, 1)}, {faceAt(5, 6, 1, 1)}};
        std::vector<std::string> problems;
        uploadLevelFile(file, GlCapabilities{}, BuiltInImages{}, gl, problems);
        EXPECT_TRUE(problems.empty());
        ASSERT_EQ(gl.lightmapPages.size(), 1u);
    }
    void TearDown() override {
        releaseLevelFile(gl);
        GlTest::TearDown();
    }

    // The page's texture as GL holds it, red channel.
    std::array<int, 64> textureReds() const {
        std::vector<std::uint8_t> rgb(8 * 8 * 3);
        glBindTexture(GL_TEXTURE_2D, gl.lightmapPages[0].glName);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        std::array<int, 64> reds{};
        for (size_t i = 0; i < reds.size(); ++i) {
            reds[i] = rgb[3 * i];
        }
        return reds;
    }

    static FaceLightmap faceAt(int x, int y, int width, int height) {
        FaceLightmap face;
        face.page = 0;
        face.x = x;
        face.y = y;
        face.width = width;
        face.height = height;
        return face;
    }

    LevelFile file;
    LevelFileGl gl;
    const std::vector<int> bothLeaves{1, 2};
};

int at(const std::array<int, 64>& reds, int x, int y) {
    return reds[static_cast<size_t>(y * 8 + x)];
}

TEST_F(StyledTextures, ThePageIsUploadedWithEveryStyleAtItsBakedValue) {
    const std::array<int, 64> reds = textureReds();
    EXPECT_EQ(at(reds, 0, 0), 30);
    EXPECT_EQ(at(reds, 1, 1), 90);
    EXPECT_EQ(at(reds, 3, 2), 90);
    EXPECT_EQ(at(reds, 4, 5), 120);
    EXPECT_EQ(at(reds, 5, 6), 120);
    EXPECT_EQ(at(reds, 6, 6), 30);
}

// A change of style 1 reaches its rectangle of the texture, and only it: a mark put into style
// 2's rectangle of the texture behind the program's back stays.
TEST_F(StyledTextures, AChangedStyleUpdatesItsOwnRectangleOfTheTextureOnly) {
    const std::uint8_t mark[2 * 2 * 3] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    glBindTexture(GL_TEXTURE_2D, gl.lightmapPages[0].glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 4, 5, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, mark);
    animateLightStyles(gl, weightsOf(2 * FULL_STYLE_WEIGHT, FULL_STYLE_WEIGHT), bothLeaves);
    std::array<int, 64> reds = textureReds();
    EXPECT_EQ(at(reds, 1, 1), 150);
    EXPECT_EQ(at(reds, 3, 2), 150);
    EXPECT_EQ(at(reds, 0, 1), 30);
    EXPECT_EQ(at(reds, 1, 3), 30);
    EXPECT_EQ(at(reds, 4, 5), 7);
    // Then style 2 changes: its rectangle is sent again, over the mark.
    animateLightStyles(gl, weightsOf(2 * FULL_STYLE_WEIGHT, 0), bothLeaves);
    reds = textureReds();
    EXPECT_EQ(at(reds, 4, 5), 30);
    EXPECT_EQ(at(reds, 1, 1), 150);
    GLint rowLength = -1;
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    EXPECT_EQ(rowLength, 0) << "the unpack state is left as found";
}

// Only the leaves the frame draws are brought up to date: a change of both styles with leaf 1 in
// view reaches style 1's rectangle alone; style 2's follows, at the weights of the moment, once
// leaf 2 is in view, and is not sent again while its styles hold still.
TEST_F(StyledTextures, ALeafOutOfViewIsBroughtUpToDateOnceItIsInView) {
    const std::vector<int> firstLeaf{1};
    const std::vector<int> secondLeaf{2};
    animateLightStyles(gl, weightsOf(2 * FULL_STYLE_WEIGHT, 0), firstLeaf);
    std::array<int, 64> reds = textureReds();
    EXPECT_EQ(at(reds, 1, 1), 150);
    EXPECT_EQ(at(reds, 4, 5), 120);
    animateLightStyles(gl, weightsOf(2 * FULL_STYLE_WEIGHT, 2 * FULL_STYLE_WEIGHT), secondLeaf);
    reds = textureReds();
    EXPECT_EQ(at(reds, 4, 5), 210);
    EXPECT_EQ(at(reds, 1, 1), 150);
    const std::uint8_t mark[2 * 2 * 3] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    glBindTexture(GL_TEXTURE_2D, gl.lightmapPages[0].glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 4, 5, 2, 2, GL_RGB, GL_UNSIGNED_BYTE, mark);
    animateLightStyles(gl, weightsOf(2 * FULL_STYLE_WEIGHT, 2 * FULL_STYLE_WEIGHT), bothLeaves);
    EXPECT_EQ(at(textureReds(), 4, 5), 7);
    // Ids no leaf has are passed over.
    animateLightStyles(gl, weightsOf(0, 0), {0, -3, 9});
    EXPECT_EQ(at(textureReds(), 1, 1), 150);
}

} // namespace
