#include "app/StateDump.h"

#include "app/Program.h"

#include <charconv>
#include <string>

namespace {

// Writes one JSON object field by field: numbers in their shortest exact form.
class JsonLine {
public:
    JsonLine() : text("{") {}

    JsonLine& field(const char* name, long value) {
        key(name);
        text += std::to_string(value);
        return *this;
    }
    JsonLine& field(const char* name, int value) { return field(name, static_cast<long>(value)); }
    JsonLine& field(const char* name, float value) {
        key(name);
        number(value);
        return *this;
    }
    JsonLine& field(const char* name, bool value) {
        key(name);
        text += value ? "true" : "false";
        return *this;
    }
    JsonLine& floats(const char* name, std::initializer_list<float> values) {
        key(name);
        text += '[';
        bool first = true;
        for (const float value : values) {
            if (!first) {
                text += ',';
            }
            first = false;
            number(value);
        }
        text += ']';
        return *this;
    }
    template <typename Container> JsonLine& integers(const char* name, const Container& values) {
        key(name);
        text += '[';
        bool first = true;
        for (const auto value : values) {
            if (!first) {
                text += ',';
            }
            first = false;
            text += std::to_string(value);
        }
        text += ']';
        return *this;
    }

    std::string finish() { return text + "}"; }

private:
    void key(const char* name) {
        if (text.size() > 1) {
            text += ',';
        }
        text += '"';
        text += name;
        text += "\":";
    }
    void number(float value) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.append(buffer, result.ptr);
    }

    std::string text;
};

void dumpCamera(JsonLine& line, const Program& program) {
    line.field("camera", program.currentCamera);
    if (!program.cameras) {
        return;
    }
    const Camera& camera = program.cameras[program.currentCamera];
    line.floats("position", {camera.position.x, camera.position.y, camera.position.z});
    line.floats("orientation", {camera.orientation.x, camera.orientation.y, camera.orientation.z,
                                camera.orientation.w});
    line.field("cameraMode", program.cameraMode);
}

void dumpLeaves(JsonLine& line, const Program& program) {
    line.field("leaf", program.currentLeaf);
    line.integers("visibleLeaves", program.visibleLeaves);
}

void dumpTiming(JsonLine& line, const Program& program) {
    line.field("framesPerSecond", program.timing.framesPerSecond);
    line.field("frameSeconds", program.timing.frameSeconds);
}

void dumpControls(JsonLine& line, const Program& program) {
    line.field("stepSize", program.stepSize);
    line.field("currentLight", program.currentLight);
    line.field("portalOverlay", program.portalOverlay);
    line.field("slowBullets", program.slowBullets);
    line.field("burnDecals", program.burnDecals);
}

void dumpBullets(JsonLine& line, const Program& program) {
    int active = 0;
    if (program.bullets) {
        for (int i = 0; i < BULLET_COUNT; ++i) {
            active += program.bullets[i].active == 1 ? 1 : 0;
        }
    }
    line.field("activeBullets", active);
    line.field("muzzleFlashDue", program.muzzleFlash.due);
}

} // namespace

std::string stateDump(int frame, const Program& program) {
    JsonLine line;
    line.field("frame", frame);
    dumpCamera(line, program);
    dumpLeaves(line, program);
    dumpTiming(line, program);
    dumpControls(line, program);
    dumpBullets(line, program);
    return line.finish();
}
