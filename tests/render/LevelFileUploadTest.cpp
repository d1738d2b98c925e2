// A level file's GL half: prepared off the context, then sent a piece at a time as a reload does
// between frames, it makes what the whole upload makes; an upload dropped half way leaves no
// texture behind; an image that cannot be prepared is a problem naming its surface.
#include "render/LevelFileGl.h"

#include "support/GlTest.h"

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

RgbaImage solidImage(int width, int height, std::uint8_t grey) {
    return {width, height,
            std::vector<std::uint8_t>(static_cast<size_t>(width) * height * 4, grey)};
}

LevelSurface imageSurface(const std::string& name, std::vector<RgbaImage> frames) {
    LevelSurface surface;
    surface.name = name;
    surface.width = frames.front().width;
    surface.height = frames.front().height;
    surface.fullbright.resize(frames.size());
    surface.frames = std::move(frames);
    return surface;
}

// Two surfaces with images (one animated), one drawn with the built-in wall, two pages.
void makeSmallLevel(LevelFile& file) {
    file.surfaces.push_back(imageSurface("brick", {solidImage(16, 16, 40)}));
    file.surfaces.push_back(
        imageSurface("+0lamp", {solidImage(8, 24, 90), solidImage(8, 24, 120)}));
    LevelSurface wall;
    wall.name = "unknown";
    wall.facing = BuiltInFacing::Wall;
    file.surfaces.push_back(wall);
    file.lightmaps.pages.push_back({4, 4, std::vector<std::uint8_t>(4 * 4 * 3, 70)});
    file.lightmaps.pages.push_back({2, 2, std::vector<std::uint8_t>(2 * 2 * 3, 200)});
}

// Texture names 1 … 64 that name a texture now.
std::vector<GLuint> liveTextures() {
    std::vector<GLuint> names;
    for (GLuint name = 1; name <= 64; ++name) {
        if (glIsTexture(name) == GL_TRUE) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<std::uint8_t> pageTexels(const GlImage& page) {
    std::vector<std::uint8_t> rgb(static_cast<size_t>(page.width) * page.height * 3);
    glBindTexture(GL_TEXTURE_2D, page.glName);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

class LevelFileUploadTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        makeSmallLevel(file);
    }

    LevelFile file;
};

TEST_F(LevelFileUploadTest, SentAPieceAFrameItMakesWhatTheWholeUploadMakes) {
    LevelFileGl whole;
    std::vector<std::string> wholeProblems;
    uploadLevelFile(file, GlCapabilities{}, BuiltInImages{}, whole, wholeProblems);

    LevelFileUpload upload(file, prepareLevelFileGl(file, GlCapabilities{}), GlCapabilities{},
                           BuiltInImages{});
    // No time to spare: one piece a call, each surface, each page, then the drawer.
    int calls = 1;
    while (!upload.send(0.0)) {
        ++calls;
    }
    EXPECT_EQ(calls, 3 + 2 + 1);
    EXPECT_TRUE(upload.done());
    std::vector<std::string> problems;
    LevelFileGl pieces = upload.take(problems);

    EXPECT_EQ(problems, wholeProblems);
    EXPECT_TRUE(problems.empty());
    // Three images (the wall is the built-in one) and two pages each.
    EXPECT_EQ(pieces.uploaded.size(), 5u);
    EXPECT_EQ(whole.uploaded.size(), 5u);
    ASSERT_EQ(pieces.lightmapPages.size(), 2u);
    for (size_t page = 0; page < 2; ++page) {
        EXPECT_NE(pieces.lightmapPages[page].glName, whole.lightmapPages[page].glName);
        EXPECT_EQ(pageTexels(pieces.lightmapPages[page]), pageTexels(whole.lightmapPages[page]));
    }
    releaseLevelFile(pieces);
    releaseLevelFile(whole);
    EXPECT_TRUE(liveTextures().empty());
}

TEST_F(LevelFileUploadTest, AnUploadDroppedBeforeItIsTakenDeletesWhatItSent) {
    {
        LevelFileUpload upload(file, prepareLevelFileGl(file, GlCapabilities{}), GlCapabilities{},
                               BuiltInImages{});
        upload.send(0.0);
        upload.send(0.0);
        EXPECT_EQ(liveTextures().size(), 3u);
    }
    EXPECT_TRUE(liveTextures().empty());
}

TEST_F(LevelFileUploadTest, AnImageThatCannotBePreparedIsAProblemAndDrawnUntextured) {
    file.surfaces[0].frames[0].rgba.pop_back();
    const PreparedLevelGl prepared = prepareLevelFileGl(file, GlCapabilities{});
    ASSERT_EQ(prepared.problems.size(), 1u);
    EXPECT_EQ(prepared.problems[0], "brick: the image holds 1023 bytes, not 1024");
    EXPECT_TRUE(prepared.surfaces[0].frames[0].levels.empty());

    LevelFileGl gl;
    std::vector<std::string> problems;
    uploadLevelFile(file, GlCapabilities{}, BuiltInImages{}, gl, problems);
    EXPECT_EQ(problems, prepared.problems);
    EXPECT_EQ(gl.uploaded.size(), 4u);
    releaseLevelFile(gl);
}

} // namespace
