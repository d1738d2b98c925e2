// splinepreview: renders the spline camera's view of the built-in level, without textures or
// lightmaps, at evenly spaced moments of one run of the camera spline.
//
//     splinepreview <spline file> <output folder> [frames]        (default: 12 frames)
//
// Writes frame00.ppm, frame01.ppm, … (320 × 240) and prints the camera position of each frame.
// Surfaces are coloured by their texture entry and shaded by their facing; the fountain's spot
// in room A is marked by a small red pyramid.
#include "objects/Object.h"
#include "platform/MessageBox.h"
#include "platform/osmesa/OsMesaContext.h"
#include "splines/SplineCamera.h"
#include "splines/SplineFile.h"
#include "world/Level.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 240;

// Lets readSplineFile report through the engine's message interface with no window: texts go to
// stderr, so the frame list on stdout stays clear of them.
class StderrMessageBoxes : public MessageBoxes {
public:
    void show(const std::string& text, const std::string& caption, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

// Needs p.texture in 0 to 3, since it indexes COLOURS directly; main passes exactly those entries
// to buildLevel.
void drawLevel(const std::vector<Polygon>& polygons) {
    // Texture entries as colours: floor, roof, wall, tile.
    static const float COLOURS[LEVEL_TEXTURE_COUNT][3] = {
        {0.55f, 0.45f, 0.35f}, {0.6f, 0.6f, 0.7f}, {0.8f, 0.75f, 0.6f}, {0.7f, 0.3f, 0.25f}};
    const Vector towardsLight = normalized({0.3f, 0.8f, 0.5f});
    glBegin(GL_TRIANGLES);
    for (const Polygon& p : polygons) {
        const float* colour = COLOURS[p.texture];
        // Shade runs from 0.55 to 1. The absolute value gives opposite faces the same shade: a
        // floor or flat ceiling has a dot product near 0.81 and gets about 0.91, a wall facing
        // along x has 0.30 and gets about 0.69.
        const float shade =
            0.55f + 0.45f * std::abs(dotProduct(normalized(p.faceNormal()), towardsLight));
        glColor3f(colour[0] * shade, colour[1] * shade, colour[2] * shade);
        for (const Vertex& v : p.vertices) {
            glVertex3f(v.position.x, v.position.y, v.position.z);
        }
    }
    glEnd();
}

void drawFountainMarker() {
    const Vector base(0, -10, -30);
    const float s = 2.0f;
    glColor3f(1, 0.1f, 0.1f);
    glBegin(GL_TRIANGLE_FAN);
    glVertex3f(base.x, base.y + 3 * s, base.z);
    glVertex3f(base.x - s, base.y, base.z - s);
    glVertex3f(base.x + s, base.y, base.z - s);
    glVertex3f(base.x + s, base.y, base.z + s);
    glVertex3f(base.x - s, base.y, base.z + s);
    // The first corner again, to close the fourth side of the fan.
    glVertex3f(base.x - s, base.y, base.z - s);
    glEnd();
}

// Returns false when the file can't be opened or closing it fails. rgba must hold WIDTH × HEIGHT
// pixels of four bytes, bottom row first.
bool writePpm(const std::string& path, const std::vector<std::uint8_t>& rgba) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
    // OpenGL images start at the bottom row and PPM at the top, so the rows are written last to
    // first; otherwise the picture would be upside down.
    for (int row = HEIGHT - 1; row >= 0; --row) {
        for (int column = 0; column < WIDTH; ++column) {
            // PPM has no alpha, so three of each pixel's four bytes are written.
            std::fwrite(&rgba[4 * (row * WIDTH + column)], 1, 3, out);
        }
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: splinepreview <spline file> <output folder> [frames]\n");
        return 2;
    }
    int frames = 12;
    if (argc > 3) {
        char* end = nullptr;
        const long asked = std::strtol(argv[3], &end, 10);
        // Refuses text without digits, trailing characters as in "12x", and anything outside 1 to
        // 1000, which also covers values strtol clamps on overflow. The cast to int below relies
        // on this range.
        if (end == argv[3] || *end != '\0' || asked < 1 || asked > 1000) {
            std::fprintf(stderr, "splinepreview: frames must be a number from 1 to 1000\n");
            return 2;
        }
        frames = static_cast<int>(asked);
    }

    StderrMessageBoxes messages;
    SplineState state;
    // A negative cameraSpline means there is no spline to ride; the unchecked lookup of the path
    // further down depends on this test.
    if (!readSplineFile(state, argv[1], messages) || state.cameraSpline < 0) {
        return 1;
    }
    OsMesaContext gl;
    // Has to come before the first gl call, because those need a current context.
    if (!gl.create(WIDTH, HEIGHT)) {
        std::fprintf(stderr, "splinepreview: no OSMesa context\n");
        return 1;
    }

    std::vector<Vertex> vertices(LEVEL_VERTEX_COUNT);
    std::vector<Polygon> polygons(LEVEL_POLYGON_COUNT);
    const unsigned int textureEntries[LEVEL_TEXTURE_COUNT] = {0, 1, 2, 3};
    buildLevel(polygons.data(), textureEntries, vertices.data());

    glViewport(0, 0, WIDTH, HEIGHT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The cast keeps the aspect ratio at 4/3; integer division would make it 1.
    gluPerspective(45.0, static_cast<double>(WIDTH) / HEIGHT, 0.8, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    const Spline& path = *state.splines.find(state.cameraSpline);
    const Vector light(2, 2, 3);
    Camera camera;
    for (int frame = 0; frame < frames; ++frame) {
        // Samples the middle of each equal share of the run. With times 4000 to 64000 and 12
        // frames, the first is at 6500 ms and the last at 61500 ms, so a closed path doesn't show
        // its joint twice.
        const float elapsed =
            path.startTime + (path.endTime - path.startTime) * (frame + 0.5f) / frames;
        // Sets the camera for this moment, so it must run before applyView loads the view.
        rideSplines(state, CameraMode::Spline, elapsed, light, camera);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        camera.applyView();
        drawLevel(polygons);
        drawFountainMarker();
        // Completes the drawing before the pixels are read.
        glFinish();
        char name[32];
        std::snprintf(name, sizeof name, "/frame%02d.ppm", frame);
        if (!writePpm(argv[2] + std::string(name), gl.pixels())) {
            std::fprintf(stderr, "splinepreview: cannot write %s%s\n", argv[2], name);
            return 1;
        }
        std::printf("frame %2d  %7.0f ms  camera (%6.1f, %5.1f, %6.1f)\n", frame, elapsed,
                    camera.position.x, camera.position.y, camera.position.z);
    }
    return 0;
}
