/*
 * Draws the inside of a cube with drawSky into a 256 by 256 picture, reads the pixels back and
 * judges them by mean difference or by counting colours. Each test uploads its two layer images
 * first, since draw passes on farLayer and nearLayer as they stand. look sets the camera and
 * clears the buffers, and draw then adds the sky. picture does both and reads the result, while
 * tests that draw faces of their own or inspect GL state call the two directly.
 */
#include "render/SkyDrawing.h"

#include "render/LevelTextures.h"
#include "support/GlTest.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A cube of sky faces 200 units across around the origin, vertices of five floats (position and
// two the sky leaves alone), as a drawer's array would have them.
struct SkyBox {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;

    SkyBox() {
        // The bits of corner pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is
        // thus (100, -100, 100).
        for (int corner = 0; corner < 8; ++corner) {
            vertices.insert(vertices.end(),
                            {corner & 1 ? 100.0f : -100.0f, corner & 2 ? 100.0f : -100.0f,
                             corner & 4 ? 100.0f : -100.0f, 0.0f, 0.0f});
        }
        // Each face lists its corners counterclockwise as seen from inside the cube, where the eye
        // is. Keep that order when editing, as the split into two triangles along the diagonal
        // from the first to the third corner relies on it.
        const std::uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& face : faces) {
            indices.insert(indices.end(), {face[0], face[1], face[2], face[0], face[2], face[3]});
        }
    }
};

// Colour varies with x and y, so a shifted or turned picture differs from the first. With holes,
// squares of 8 by 8 texels alternate between alpha 0 and 255, starting with a hole at texel (0,
// 0), so exactly half the image is clear.
RgbaImage patternImage(bool holes) {
    RgbaImage image{32, 32, {}};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool hole = holes && (x / 8 + y / 8) % 2 == 0;
            image.rgba.insert(image.rgba.end(),
                              {std::uint8_t(x * 8), std::uint8_t(y * 8), std::uint8_t(255 - x * 4),
                               hole ? std::uint8_t(0) : std::uint8_t(255)});
        }
    }
    return image;
}

RgbaImage solidImage(std::array<std::uint8_t, 4> texel) {
    RgbaImage image{8, 8, {}};
    for (int i = 0; i < 64; ++i) {
        image.rgba.insert(image.rgba.end(), texel.begin(), texel.end());
    }
    return image;
}

class SkyDrawing : public GlTest {
protected:
    GlImage upload(const RgbaImage& image) {
        GlImage texture;
        std::string reason;
        EXPECT_TRUE(uploadLevelImage(image, GlCapabilities{}, texture, reason)) << reason;
        return texture;
    }

    // Yaw 0 looks along -z and 90 along +x; a negative pitch looks up, the opposite of cameraAt.
    // Pitch is issued before yaw so that it tilts about the view's own horizontal axis. The matrix
    // mode is left at GL_MODELVIEW.
    void look(const Vector& eye, float yaw, float pitch) {
        glViewport(0, 0, 256, 256);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(90.0, 1.0, 0.5, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRotatef(pitch, 1, 0, 0);
        glRotatef(yaw, 0, 1, 0);
        glTranslatef(-eye.x, -eye.y, -eye.z);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
    }

    std::vector<std::uint8_t> picture(const Vector& eye, float yaw, float pitch, float seconds) {
        look(eye, yaw, pitch);
        draw(eye, seconds);
        glFinish();
        return gl.pixels();
    }

    // The eye given here has to be the one given to look, because the sky gets it separately from
    // the modelview matrix.
    void draw(const Vector& eye, float seconds) {
        SkyDraw sky;
        sky.vertices = box.vertices.data();
        sky.stride = 5 * sizeof(float);
        sky.indices = box.indices.data();
        sky.indexCount = static_cast<int>(box.indices.size());
        sky.eye = eye;
        sky.seconds = seconds;
        sky.farLayer = farLayer;
        sky.nearLayer = nearLayer;
        drawSky(sky);
    }

    SkyBox box;
    GlImage farLayer;
    GlImage nearLayer;
};

// The mean runs over all bytes, alpha included, so a change of 40 in one channel of every pixel
// counts as 10. Both pictures must have the same size.
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        sum += std::abs(int(a[i]) - int(b[i]));
    }
    return sum / static_cast<double>(a.size());
}

// Moving the eye inside the box leaves the picture as it was; turning it changes the picture.
TEST_F(SkyDrawing, FollowsTheViewDirectionNotThePosition) {
    farLayer = upload(patternImage(false));
    // A fully clear near layer leaves the far pattern alone to decide the picture.
    nearLayer = upload(solidImage({0, 0, 0, 0}));
    const std::vector<std::uint8_t> centre = picture({0, 0, 0}, 20, -10, 0);
    const std::vector<std::uint8_t> moved = picture({40, 25, -30}, 20, -10, 0);
    const std::vector<std::uint8_t> turned = picture({0, 0, 0}, 65, -10, 0);
    const std::vector<std::uint8_t> raised = picture({0, 0, 0}, 20, -50, 0);
    EXPECT_LT(meanDifference(centre, moved), 1.5);
    EXPECT_GT(meanDifference(centre, turned), 15.0);
    EXPECT_GT(meanDifference(centre, raised), 15.0);
}

// The near image keeps its chequered alpha but is painted green, so red pixels can only come from
// the far layer. Half the near texels are holes; asking for a fifth of the picture in each colour
// leaves room for perspective and for blended edges.
TEST_F(SkyDrawing, NearLayerHolesShowTheFarLayer) {
    farLayer = upload(solidImage({255, 0, 0, 255}));
    RgbaImage near = patternImage(true);
    for (size_t i = 0; i < near.rgba.size(); i += 4) {
        near.rgba[i] = 0;
        near.rgba[i + 1] = 255;
        near.rgba[i + 2] = 0;
    }
    nearLayer = upload(near);
    const std::vector<std::uint8_t> pixels = picture({0, 0, 0}, 0, -30, 0);
    int red = 0;
    int green = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        red += pixels[i] > 200 && pixels[i + 1] < 50 ? 1 : 0;
        green += pixels[i + 1] > 200 && pixels[i] < 50 ? 1 : 0;
    }
    EXPECT_GT(red, 256 * 256 / 5);
    EXPECT_GT(green, 256 * 256 / 5);
}

// Over the far layer's period the far picture comes back; the near layer, twice as fast, is back
// after half of it and only there.
TEST_F(SkyDrawing, LayersScrollAtTheirOwnSpeeds) {
    const float farPeriod = SKY_UNITS_PER_REPEAT / SKY_FAR_SPEED;
    const float nearPeriod = SKY_UNITS_PER_REPEAT / SKY_NEAR_SPEED;
    // The checks below use nearPeriod as the moment when the far layer is half a repeat along,
    // which holds only at this ratio of speeds.
    ASSERT_FLOAT_EQ(farPeriod, 2 * nearPeriod);
    const Vector eye(0, 0, 0);

    farLayer = upload(patternImage(false));
    nearLayer = upload(solidImage({0, 0, 0, 0}));
    const std::vector<std::uint8_t> farAtStart = picture(eye, 10, -30, 0);
    EXPECT_GT(meanDifference(farAtStart, picture(eye, 10, -30, nearPeriod)), 10.0);
    EXPECT_LT(meanDifference(farAtStart, picture(eye, 10, -30, farPeriod)), 0.5);

    // The clear texture is released before its handle is overwritten. The new near layer is
    // opaque, so the far layer, itself only halfway through its period at nearPeriod, cannot
    // disturb the comparison.
    releaseGlImage(nearLayer);
    nearLayer = upload(patternImage(false));
    const std::vector<std::uint8_t> nearAtStart = picture(eye, 10, -30, 0);
    EXPECT_GT(meanDifference(nearAtStart, picture(eye, 10, -30, nearPeriod / 2)), 10.0);
    EXPECT_LT(meanDifference(nearAtStart, picture(eye, 10, -30, nearPeriod)), 0.5);
}

// A face behind a sky face, drawn after the sky, is hidden by it.
TEST_F(SkyDrawing, SkyFacesHideWhatLiesBehindThem) {
    farLayer = upload(solidImage({0, 0, 255, 255}));
    nearLayer = upload(solidImage({0, 0, 0, 0}));
    look({0, 0, 0}, 0, 0);
    draw({0, 0, 0}, 0);
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    // The sky face ahead lies at z = -100, so this quad is 50 units behind it. At that distance
    // the view reaches 150 units to each side, so without the depth left by the sky the quad would
    // turn the whole picture red.
    glVertex3f(-300, -300, -150);
    glVertex3f(300, -300, -150);
    glVertex3f(300, 300, -150);
    glVertex3f(-300, 300, -150);
    glEnd();
    // And one in front of it shows.
    glBegin(GL_QUADS);
    // At distance 50 this quad is about 5 pixels wide, some 25 pixels in all, far below the limit
    // of 1310 red ones. It covers the middle pixel tested below.
    glVertex3f(-1, -1, -50);
    glVertex3f(1, -1, -50);
    glVertex3f(1, 1, -50);
    glVertex3f(-1, 1, -50);
    glEnd();
    glFinish();
    const std::vector<std::uint8_t>& pixels = gl.pixels();
    const std::uint8_t* middle = &pixels[(128 * 256 + 128) * 4];
    EXPECT_EQ(middle[0], 255);
    int red = 0;
    int blue = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        red += pixels[i] == 255 ? 1 : 0;
        blue += pixels[i + 2] == 255 && pixels[i] == 0 ? 1 : 0;
    }
    EXPECT_LT(red, 256 * 256 / 50);
    // Each pixel must be pure red or pure blue, so a gap in the sky showing the black clear colour
    // fails here.
    EXPECT_EQ(red + blue, 256 * 256);
}

// Fog and a bound texture differ from GL's defaults, so a sky that reset state to the defaults
// instead of restoring it would be caught. The time is not zero because a drawing without scroll
// might leave no trace in the texture matrix.
TEST_F(SkyDrawing, LeavesTheStateAsItFoundIt) {
    farLayer = upload(patternImage(false));
    nearLayer = upload(patternImage(true));
    GLuint bound = 0;
    glGenTextures(1, &bound);
    glBindTexture(GL_TEXTURE_2D, bound);
    glEnable(GL_FOG);
    glDepthFunc(GL_LESS);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    look({0, 0, 0}, 0, 0);
    draw({0, 0, 0}, 3.5f);

    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), bound);
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &value);
    EXPECT_EQ(value, GL_MODULATE);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLfloat texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    // Indices 0, 5, 10 and 15 are the diagonal, so this expects the identity matrix.
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(texture[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

} // namespace
