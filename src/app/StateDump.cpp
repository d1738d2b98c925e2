#include "app/StateDump.h"

#include "app/Program.h"
#include "effects/ParticleTypes.h"

#include <charconv>
#include <string>
#include <vector>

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
    template <typename Container> JsonLine& strings(const char* name, const Container& values) {
        key(name);
        text += '[';
        bool first = true;
        for (const std::string& value : values) {
            if (!first) {
                text += ',';
            }
            first = false;
            text += '"';
            text += value;
            text += '"';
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
        for (const Bullet& bullet : program.bullets->bullets) {
            active += bullet.active == 1 ? 1 : 0;
        }
    }
    line.field("activeBullets", active);
    line.field("muzzleFlash", program.flashesDrawn.muzzle);
    line.field("impactFlash", program.flashesDrawn.impact);
}

// Every system in key order: its kind and how many of its particles live.
void dumpParticles(JsonLine& line, const Program& program) {
    const ParticleManager& manager = program.particleManager;
    std::vector<std::string> kinds;
    std::vector<int> live;
    for (int key = 1; key <= manager.systemCount; ++key) {
        const ParticleSystem* system = findSystem(manager, key);
        if (system != nullptr) {
            kinds.emplace_back(particleSystemKind(*system));
            live.push_back(system->liveCount());
        }
    }
    line.field("particleSystems", manager.systemCount);
    line.strings("particleKinds", kinds);
    line.integers("liveParticles", live);
}

// The decal count of every leaf, leaf 1 first.
void dumpDecals(JsonLine& line, const Program& program) {
    std::vector<int> decals;
    for (int id = 1; id <= program.tree.leafCount; ++id) {
        const BspNode* leaf = findLeafNode(program.tree, id);
        decals.push_back(leaf != nullptr ? leaf->decalCount : 0);
    }
    line.integers("decals", decals);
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
    dumpParticles(line, program);
    dumpDecals(line, program);
    return line.finish();
}
