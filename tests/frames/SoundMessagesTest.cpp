// Sound failures as the whole program shows them: sandrel-headless prints every message box, so
// a run with a broken "gunshot.wav" or an output device that does not open shows exactly the
// boxes the user would see, once, and then plays on silently through a burst of shots.
#include "HeadlessRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string NO_SAMPLE = "message-box: Error: Could not load sound sample";
const std::string NO_DEVICE = "message-box: Error: Could not initialize output device";

// Fires for a second (F held, a shot every 120 ms), then dumps.
ScriptText burstOfShots() {
    ScriptText script(64, 48, 20);
    script.hold("F", 2, 52);
    script.dump(60);
    return script;
}

// The shots flew and hit as they do with sound, but nothing was played: there is no sample and
// no channel to play it on.
void expectSilentShots(const HeadlessResult& result) {
    EXPECT_EQ(result.exitCode, 0);
    const Json& state = result.dump(60);
    ASSERT_TRUE(state.ok());
    EXPECT_GE(state["decals"][0].integer(), 7);
    EXPECT_EQ(state["sampleCount"].integer(), 0);
    EXPECT_EQ(state["channelCount"].integer(), 0);
    EXPECT_FALSE(state["gunshotPlayed"].boolean());
}

TEST_F(HeadlessFrames, AGoodGunshotOnTheLoopbackDeviceIsPlayedWithoutAMessage) {
    const HeadlessResult result = runHeadless(burstOfShots());
    EXPECT_TRUE(result.messageBoxes.empty());
    const Json& state = result.dump(60);
    EXPECT_EQ(state["sampleCount"].integer(), 1);
    EXPECT_EQ(state["channelCount"].integer(), 1);
    EXPECT_TRUE(state["gunshotPlayed"].boolean());
}

// A missing file, an empty one, one that is no WAV file, and a folder in its place: one box at
// start-up, and no box for any of the shots (there is no channel to play them on).
TEST_F(HeadlessFrames, AMissingOrUnreadableGunshotIsReportedOnceAndTheShotsStaySilent) {
    struct Case {
        const char* name;
        void (*prepare)(const TemporaryDirectory&);
    };
    const Case cases[] = {
        {"missing", [](const TemporaryDirectory&) {}},
        {"empty", [](const TemporaryDirectory& d) { d.write("gunshot.wav", ""); }},
        {"not a WAV file",
         [](const TemporaryDirectory& d) { d.write("gunshot.wav", std::string(4000, 'x')); }},
        {"a folder",
         [](const TemporaryDirectory& d) {
             std::filesystem::create_directory(d.path() / "gunshot.wav");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(directory.path() / "gunshot.wav");
        c.prepare(directory);
        const HeadlessResult result = runHeadless(burstOfShots());
        EXPECT_EQ(result.messageBoxes, std::vector<std::string>{NO_SAMPLE});
        expectSilentShots(result);
        std::filesystem::remove_all(directory.path() / "gunshot.wav");
    }
}

// No output device opens: the device dialog lists nothing, the sound start-up shows its box,
// the sample cannot be loaded without a device and shows its own, and the shots say nothing.
TEST_F(HeadlessFrames, AnOutputDeviceThatDoesNotOpenIsReportedAndTheRunStaysSilent) {
    ScriptText script = burstOfShots();
    script.setting("fail output-device");
    const HeadlessResult result = runHeadless(script);
    EXPECT_EQ(result.messageBoxes, (std::vector<std::string>{NO_DEVICE, NO_SAMPLE}));
    expectSilentShots(result);
}

} // namespace
