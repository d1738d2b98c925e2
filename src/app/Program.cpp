/*
 * Allocates the fixed-size arrays the program runs on and offers small helpers that read or change
 * that state. The platform is held by reference, so it must outlive the program.
 */
#include "app/Program.h"

#include "platform/MessageBox.h"
#include "platform/Platform.h"

Program::Program(Platform& platform)
    : platform(platform), console(platform.console()),
      levelVertices(std::make_unique<Vertex[]>(LEVEL_VERTEX_COUNT)),
      levelPolygons(std::make_unique<Polygon[]>(LEVEL_POLYGON_COUNT)),
      bspPolygons(LEVEL_POLYGON_COUNT), textures(std::make_unique<Texture[]>(TEXTURE_COUNT)),
      cameras(std::make_unique<Camera[]>(CAMERA_COUNT)),
      lights(std::make_unique<Light[]>(LIGHT_COUNT)), bullets(std::make_unique<BulletState>()),
      staticLights(std::make_unique<LightmapState>()),
      lightmapRecords(std::make_unique<Lightmap[]>(LEVEL_POLYGON_COUNT)) {}

int screenCentreX(const Program& program) {
    // An odd size loses its half: a width of 1023 gives 511.
    return static_cast<int>(static_cast<float>(program.screenWidth) * 0.5f);
}

int screenCentreY(const Program& program) {
    return static_cast<int>(static_cast<float>(program.screenHeight) * 0.5f);
}

void returnToStart(const Program& program, Camera& camera) {
    // The reset comes first so that the start pose written after it stands.
    camera.reset();
    camera.position = program.startPosition;
    camera.orientation = program.startOrientation;
}

void showError(Program& program, const char* text) {
    program.platform.messageBoxes().show(text, "Error", MessageIcon::Error);
}
