// The state dump: one JSON line with the camera, the visible leaves, timing, controls, bullets,
// sound, particles and decals of the current frame.
#include "app/StateDump.h"

#include "app/MapLevel.h"
#include "app/Program.h"
#include "effects/ParticleTypes.h"
#include "files/JsonNumber.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// ---- JSON writing ----

// Writes one JSON object field by field: numbers in their shortest exact form, null for one that
// is not finite.
class JsonLine {
public:
    // The opening brace is the only character of an empty object, and key relies on that to tell
    // whether a field has been written yet.
    JsonLine() : text("{") {}

    JsonLine& field(const char* name, long value) {
        key(name);
        text += std::to_string(value);
        return *this;
    }
    // Without this overload an int argument would be ambiguous, since it converts equally well to
    // long, float and bool.
    JsonLine& field(const char* name, int value) { return field(name, static_cast<long>(value)); }
    JsonLine& field(const char* name, float value) {
        key(name);
        number(value);
        return *this;
    }
    // A pointer or string literal converts to bool and would land here as true; text goes through
    // path or strings instead.
    JsonLine& field(const char* name, bool value) {
        key(name);
        text += value ? "true" : "false";
        return *this;
    }
    JsonLine& point(const char* name, const Vector& p) { return floats(name, {p.x, p.y, p.z}); }
    // The positions of the four corners of a decal, each as [x, y, z].
    JsonLine& cornerPoints(const char* name, const Vertex (&corners)[4]) {
        key(name);
        text += '[';
        for (int i = 0; i < 4; ++i) {
            // The comma goes in front of each corner but the first, giving
            // [[x,y,z],[x,y,z],[x,y,z],[x,y,z]].
            text += i == 0 ? "[" : ",[";
            const Vector& p = corners[i].position;
            number(p.x);
            text += ',';
            number(p.y);
            text += ',';
            number(p.z);
            text += ']';
        }
        text += ']';
        return *this;
    }
    // An array of objects, each written by the caller into the JsonLine it is handed.
    template <typename Container, typename Write>
    JsonLine& objects(const char* name, const Container& items, Write write) {
        key(name);
        text += '[';
        bool first = true;
        for (const auto& item : items) {
            if (!first) {
                text += ',';
            }
            first = false;
            // Each item gets a fresh object of its own, so its first field sees just the opening
            // brace and takes no comma, whatever the outer line already holds.
            JsonLine object;
            write(object, item);
            text += object.finish();
        }
        text += ']';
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
    // The values are copied between the quotes without escaping, unlike in path, so they must hold
    // no quotes, backslashes or control characters. An empty container gives [].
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
    // The element type picks the std::to_string overload, so the elements must be numbers. An
    // empty container gives [], and the key is still written.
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

    // A string, or null when there is none.
    JsonLine& path(const char* name, const std::optional<std::string>& value) {
        key(name);
        // The key is already out at this point, so a missing value leaves the field present with a
        // bare null, distinct from the quoted text "null".
        if (!value) {
            text += "null";
            return *this;
        }
        text += '"';
        for (const char c : *value) {
            // JSON gives quotes and backslashes a meaning inside a string, so each gets a
            // backslash in front: maps\a becomes maps\\a.
            if (c == '"' || c == '\\') {
                text += '\\';
                text += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text += escaped;
            } else {
                // Bytes of 0x80 and above arrive here unchanged, because the test above compares
                // them as unsigned; as a signed char they would be negative and count as control
                // characters.
                text += c;
            }
        }
        text += '"';
        return *this;
    }

    // The closing brace goes on a copy, so text itself stays open and further fields could still
    // be added after a call.
    std::string finish() { return text + "}"; }

private:
    void key(const char* name) {
        // A size of 1 means the opening brace alone, so the first field gets no comma and later
        // ones do. Names are written unescaped and not checked for duplicates; callers pass plain,
        // distinct ones.
        if (text.size() > 1) {
            text += ',';
        }
        text += '"';
        text += name;
        text += "\":";
    }
    void number(float value) { appendJsonNumber(text, value); }

    // Between calls this holds the opening brace and complete fields separated by commas, with no
    // closing brace.
    std::string text;
};

// ---- The fields, group by group ----

void dumpCamera(JsonLine& line, const Program& program) {
    // The index is written even when there are no cameras; the other camera fields are then left
    // out of the line, not set to null.
    line.field("camera", program.currentCamera);
    if (!program.cameras) {
        return;
    }
    // The index is used unchecked, so currentCamera must name an existing camera whenever cameras
    // is set.
    const Camera& camera = program.cameras[program.currentCamera];
    line.floats("position", {camera.position.x, camera.position.y, camera.position.z});
    line.floats("orientation", {camera.orientation.x, camera.orientation.y, camera.orientation.z,
                                camera.orientation.w});
    // The mode goes out as its enumerator's number, so reordering the enum changes the dump.
    line.field("cameraMode", static_cast<int>(program.cameraMode));
    line.field("walk", program.walking);
    // The eye in map coordinates is written just when a level file is loaded; otherwise the field
    // is absent.
    if (program.mapPath) {
        const Vector3d eye = eyeInMap(program, camera);
        line.floats("mapPosition", {static_cast<float>(eye.x), static_cast<float>(eye.y),
                                    static_cast<float>(eye.z)});
    }
}

void dumpLeaves(JsonLine& line, const Program& program) {
    line.field("leaf", program.currentLeaf);
    line.integers("visibleLeaves", program.visibleLeaves);
}

void dumpTiming(JsonLine& line, const Program& program) {
    line.field("framesPerSecond", program.timing.framesPerSecond);
    line.field("frameSeconds", program.timing.frameSeconds);
    // The last frame's own seconds: frameSeconds averages the last few.
    line.field("lastFrameSeconds", program.timing.frameHistory[FRAME_HISTORY_LENGTH - 1]);
}

void dumpControls(JsonLine& line, const Program& program) {
    line.field("stepSize", program.stepSize);
    line.field("currentLight", program.currentLight);
    // The switches here go out as 1 or 0: the conditional yields an int and so picks the int
    // overload. Passing the bool itself would change the output to true or false.
    line.field("portalOverlay", program.portalOverlay ? 1 : 0);
    line.field("slowBullets", program.slowBullets ? 1 : 0);
    line.field("burnDecals", program.burnDecals ? 1 : 0);
    if (program.mapPath) {
        // path serves here as the writer of a single quoted string; both fields are left out
        // without a level file.
        line.path("view", std::string(surfaceViewName(program.surfaceView)));
        line.path("styles", std::string(program.lightStylesSteady ? "steady" : "animated"));
    }
}

void dumpBullets(JsonLine& line, const Program& program) {
    // Starting from zero keeps the field in the line, as 0, when there is no bullet store.
    int active = 0;
    if (program.bullets) {
        for (const Bullet& bullet : program.bullets->bullets) {
            active += bullet.active ? 1 : 0;
        }
    }
    line.field("activeBullets", active);
    line.field("muzzleFlash", program.flashesDrawn.muzzle);
    line.field("impactFlash", program.flashesDrawn.impact);
}

// Every flying bullet by slot: where it is and what it is aimed at.
void dumpFlyingBullets(JsonLine& line, const Program& program) {
    // The active slots are gathered first because objects writes an entry for each item it is
    // given. With slots 0 and 3 flying the list is {0, 3}. Without a bullet store it stays empty,
    // so the lambda below does not run and cannot dereference the null pointer.
    std::vector<int> slots;
    if (program.bullets) {
        for (int slot = 0; slot < BULLET_COUNT; ++slot) {
            if (program.bullets->bullets[slot].active) {
                slots.push_back(slot);
            }
        }
    }
    line.objects("bullets", slots, [&program](JsonLine& object, int slot) {
        const Bullet& bullet = program.bullets->bullets[slot];
        object.field("slot", slot);
        object.point("position", bullet.position);
        object.field("searching", bullet.searching ? 1 : 0);
        object.field("targetLeaf", bullet.targetLeaf);
        object.field("targetPolygon", bullet.targetPolygon);
    });
}

// The gunshot's sample and channel, and whether a shot has been played on it.
void dumpSound(JsonLine& line, const Program& program) {
    const SoundState& sound = program.sound;
    const SoundChannel* gunshot = sound.soundChannels.find(GUNSHOT_CHANNEL);
    line.field("sampleCount", sound.sampleCount);
    line.field("channelCount", sound.channelCount);
    // The null test has to come first, as find may return no channel. A missing channel and a
    // channel number of 0 both give false.
    line.field("gunshotPlayed", gunshot != nullptr && gunshot->channel != 0);
}

// Every system in key order: its kind and how many of its particles live.
void dumpParticles(JsonLine& line, const Program& program) {
    const ParticleManager& manager = program.particleManager;
    // The two lists run in parallel: entry i of both describes the same system, so they must be
    // filled together.
    std::vector<std::string> kinds;
    std::vector<int> live;
    for (int key = 1; key <= manager.systemCount; ++key) {
        const ParticleSystem* system = findSystem(manager, key);
        // A key without a system is skipped and leaves no gap. With systemCount 3 and key 2
        // missing, keys 1 and 3 become entries 0 and 1, while particleSystems still says 3.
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
    for (int id = 1; id <= program.world.tree.leafCount; ++id) {
        const BspNode* leaf = findLeafNode(program.world.tree, id);
        // A leaf that is not found still adds a 0, so that leaf id n stays at index n - 1;
        // skipping it would shift all later counts.
        decals.push_back(leaf != nullptr ? leaf->decalCount : 0);
    }
    line.integers("decals", decals);
}

// Every decal of every leaf, leaf 1 first and in key order within the leaf.
void dumpDecalRecords(JsonLine& line, const Program& program) {
    // Pairs a decal with the id of its leaf, since the records end up in one flat list. The
    // pointer is borrowed from the program's tree and is used just within this call.
    struct Placed {
        int leaf;
        const Decal* decal;
    };
    std::vector<Placed> placed;
    for (int id = 1; id <= program.world.tree.leafCount; ++id) {
        const BspNode* leaf = findLeafNode(program.world.tree, id);
        // The null test belongs to the loop condition, so a missing leaf has no passes and its
        // decalCount is not read. Keys start at 1, and one with no decal is skipped, so a leaf can
        // have fewer records than its decalCount.
        for (int key = 1; leaf != nullptr && key <= leaf->decalCount; ++key) {
            if (const Decal* decal = leaf->decals.find(key)) {
                placed.push_back({id, decal});
            }
        }
    }
    line.objects("decalRecords", placed, [](JsonLine& object, const Placed& item) {
        const Decal& decal = *item.decal;
        object.field("leaf", item.leaf);
        object.field("key", decal.key);
        object.field("kind", decal.kind);
        object.field("size", decal.size);
        object.field("framesLeft", decal.framesLeft);
        object.point("position", decal.position);
        object.cornerPoints("corners", decal.corners);
    });
}

// A level file's version (the loads that succeeded) and the polygons of its tree's leaves.
void dumpLevelFile(JsonLine& line, const Program& program) {
    if (!program.mapPath) {
        return;
    }
    // A long matches an overload of field directly. The sum is taken per leaf, so a polygon held
    // by two leaves would count twice.
    long polygons = 0;
    program.world.tree.leafList.forEach(
        [&polygons](const NodeRef& ref) { polygons += ref.node->polygonCount(); });
    line.field("levelVersion", program.levelVersion);
    line.field("polygons", polygons);
}

} // namespace

// ---- The dump ----

std::string stateDump(int frame, const Program& program) {
    JsonLine line;
    // The order of these calls is the order of the fields in the line. Sections share one object,
    // so a new section needs names the others do not use.
    line.field("frame", frame);
    dumpCamera(line, program);
    dumpLeaves(line, program);
    dumpTiming(line, program);
    dumpControls(line, program);
    dumpBullets(line, program);
    dumpSound(line, program);
    dumpParticles(line, program);
    dumpDecals(line, program);
    dumpFlyingBullets(line, program);
    dumpDecalRecords(line, program);
    dumpLevelFile(line, program);
    // Unlike the level fields above, this one is present in both cases: the escaped path, or null
    // without a level file.
    line.path("map", program.mapPath);
    return line.finish();
}
