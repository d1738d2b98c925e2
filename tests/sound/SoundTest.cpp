// The engine's sound from start-up to the shots: the gunshot and its channel, the listener on the
// camera, and every message the user can see, played through real OpenAL Soft (loopback).
#include "sound/Sound.h"
#include "FakeAudio.h"
#include "Loopback.h"
#include "SoundFiles.h"
#include "WavBytes.h"
#include "makesound/Gunshot.h"
#include "objects/Object.h"
#include "platform/audio/OpenAlAudio.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Drives the sound functions through start-up, frames and shots, then compares the sound state,
// the recorded messages and the rendered mix with what is expected. Most tests share a fixture
// whose audio, state and messages carry over from step to step: a device is opened, a sample and
// its channel are made, the channel is placed and played, and only then is the mix measured.
// Playback time passes only as frames are rendered, so each listening call also moves the sounds
// on. The last two tests use a fake device to see what start-up asks of it.
void expectMessage(const RecordedMessage& message, const std::string& text,
                   const std::string& caption, MessageIcon icon) {
    EXPECT_EQ(message.text, text);
    EXPECT_EQ(message.caption, caption);
    EXPECT_EQ(message.icon, icon);
}

class SoundOnLoopback : public ::testing::Test {
protected:
    // Has to run before startUp(), which looks for the file in the working directory. The test
    // with the unopenable device writes it too, so that its load failure cannot come from a
    // missing file.
    void writeGunshot() {
        directory.write("gunshot.wav", encodeWav(synthesizeGunshot(), GUNSHOT_FREQUENCY));
    }

    // What start-up does: the device, then the gunshot and its channel.
    void startUp() {
        initSound(audio, state, messages);
        loadSounds(audio, state, messages);
    }

    // What every frame does: the listener on the camera, the gunshot's channel at the camera.
    void frame(const Camera& camera, const Camera& previous) {
        updateListener(audio, camera, previous);
        updateChannel(audio, state, GUNSHOT_CHANNEL, &camera.position, nullptr, nullptr);
    }

    // A steady tone as sample 1 with a channel of its own, so loudness can be compared.
    void loadToneChannel() {
        // Tests that use the tone call initSound() alone, because loadSounds() would take number 1
        // for the gunshot.
        directory.write("tone.wav", toneWav());
        auto tone = std::make_unique<SoundSample>();
        std::strcpy(tone->fileName, "tone.wav");
        tone->maxPlaybacks = 10;
        tone->sampleFlags = AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_DISTANCE;
        tone->volume = 100;
        tone->minDistance = 10.0f;
        tone->maxDistance = 1000.0f;
        // A failed ASSERT returns from this helper only, so the calling test goes on without a
        // channel. The sample has to be loaded first, because createChannel() makes nothing for an
        // unknown one.
        ASSERT_TRUE(loadSample(audio, state, std::move(tone), messages));
        createChannel(state, 1);
    }

    // Throws away 10 ms (441 frames), in which gains may still be gliding to new values after a
    // move, then measures the next 100 ms. One call uses up 4851 frames of the 44100-frame tone.
    Loudness settled() {
        listen(audio, 441);
        return listen(audio);
    }

    // Declared first, so it exists before the audio object and is deleted after it.
    WorkingDirectory directory;
    OpenAlAudio audio{AudioOutput::Loopback};
    SoundState state;
    RecordingMessageBoxes messages;
};

TEST_F(SoundOnLoopback, StartUpKeepsTheGunshotAndItsChannel) {
    writeGunshot();
    startUp();
    EXPECT_TRUE(messages.messages.empty());

    ASSERT_EQ(state.sampleCount, 1);
    const SoundSample* gunshot = state.samples.find(1);
    ASSERT_NE(gunshot, nullptr);
    EXPECT_STREQ(gunshot->fileName, "gunshot.wav");
    EXPECT_NE(gunshot->handle, 0u);
    EXPECT_EQ(gunshot->sampleFlags, 0x30048u);

    ASSERT_EQ(state.channelCount, 1);
    const SoundChannel* channel = state.soundChannels.find(GUNSHOT_CHANNEL);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->sample, gunshot->handle);
    // No playback has been started yet; the handle becomes nonzero with the first shot.
    EXPECT_EQ(channel->channel, 0u);

    SampleInfo info;
    ASSERT_TRUE(audio.BASS_SampleGetInfo(gunshot->handle, info));
    EXPECT_EQ(info.volume, 100);
    EXPECT_EQ(info.minDistance, 10.0f);
    EXPECT_EQ(info.maxDistance, 1000.0f);
    EXPECT_EQ(info.maxPlaybacks, 10);

    // Started, dry: no reverb mixed in.
    float mix = -1.0f;
    // The value starts at -1 so that a call that succeeds without writing anything would still
    // fail the check below.
    ASSERT_TRUE(audio.BASS_GetEAXParameters(nullptr, &mix, nullptr, nullptr));
    EXPECT_EQ(mix, 0.0f);
}

TEST_F(SoundOnLoopback, AShotIsHeardAtTheCamera) {
    writeGunshot();
    startUp();
    Camera camera;
    // Away from the origin, so the shot is loud and centred only if both the listener and the
    // channel followed the camera.
    camera.position = {5, 2, -40};
    frame(camera, camera);
    // Exactly zero: loading the sample and placing its channel must not start it.
    EXPECT_EQ(both(listen(audio)), 0.0);

    playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    const SoundChannel* channel = state.soundChannels.find(GUNSHOT_CHANNEL);
    EXPECT_NE(channel->channel, 0u);
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel->channel), AUDIO_CHANNEL_PLAYING);
    // At the listener: full volume, on both sides alike.
    const Loudness shot = listen(audio);
    EXPECT_GT(shot.left, 0.1);
    EXPECT_NEAR(shot.left, shot.right, 1e-3);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SoundOnLoopback, HeldFireNeverRunsOutOfPlaybacks) {
    writeGunshot();
    startUp();
    Camera camera;
    // 25 shots 10 ms apart all start within a quarter of a second, against the sample's limit of
    // 10 playbacks. A shot refused for want of a free playback would leave a message.
    for (int shot = 0; shot < 25; ++shot) {
        camera.position = {0, 0, -10.0f * shot};
        frame(camera, camera);
        playChannel(audio, state, GUNSHOT_CHANNEL, messages);
        listen(audio, 441);
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SoundOnLoopback, AChannelMovesWhileItPlays) {
    initSound(audio, state, messages);
    loadToneChannel();
    const Vector right{20, 0, 0};
    updateChannel(audio, state, 1, &right, nullptr, nullptr);
    playChannel(audio, state, 1, messages);
    const Loudness before = settled();
    // The factor of 4 asks for a clear lean to one side, not just a slight difference.
    EXPECT_GT(before.right, 4 * before.left);

    const Vector left{-20, 0, 0};
    updateChannel(audio, state, 1, &left, nullptr, nullptr);
    // The channel is not played again, so the sound can change sides only if updateChannel() moves
    // the running playback. Both measurements take 2 × 4851 = 9702 frames, well within the
    // one-second tone.
    const Loudness after = settled();
    EXPECT_GT(after.left, 4 * after.right);
    EXPECT_EQ(state.soundChannels.find(1)->position.x, -20.0f);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SoundOnLoopback, TheListenerTurnsWithTheCamera) {
    initSound(audio, state, messages);
    loadToneChannel();
    const Vector right{20, 0, 0};
    updateChannel(audio, state, 1, &right, nullptr, nullptr);
    Camera camera;
    updateListener(audio, camera, camera);
    playChannel(audio, state, 1, messages);
    const Loudness ahead = settled();

    // Turned right by 180°: what was on the right is now on the left.
    Camera turned = camera;
    turned.yawRate = 180;
    // With a frame time of 1, a single rotate() applies the whole rate of 180. The sound itself
    // stays at x = 20, so only the listener can account for the swap.
    turned.frameTime = 1;
    turned.rotate();
    updateListener(audio, turned, camera);
    const Loudness behind = settled();
    EXPECT_GT(ahead.right, 4 * ahead.left);
    EXPECT_GT(behind.left, 4 * behind.right);
}

TEST_F(SoundOnLoopback, FarShotsAreQuieter) {
    initSound(audio, state, messages);
    loadToneChannel();
    Camera camera;
    updateListener(audio, camera, camera);
    auto loudnessAt = [&](float distance) {
        // Straight ahead, so distance changes the loudness and direction does not.
        const Vector place{0, 0, -distance};
        updateChannel(audio, state, 1, &place, nullptr, nullptr);
        playChannel(audio, state, 1, messages);
        const double heard = both(settled());
        // Two seconds of rendering let the one-second tone run out. Otherwise it would still be
        // sounding under the next, farther one and hide the drop.
        listen(audio, 2 * 44100);
        return heard;
    };
    const double near = loudnessAt(10);
    const double far = loudnessAt(100);
    const double farthest = loudnessAt(1000);
    // Falloff by inverse distance from the minimum of 10 would give 10 / 100 = 0.1 of the near
    // loudness; the limit of 0.2 leaves room around that.
    EXPECT_LT(far, 0.2 * near);
    EXPECT_LT(farthest, far);
    // Past the maximum distance of 1000 the sound gets no quieter, so 3000 must match 1000 within
    // 1%.
    EXPECT_NEAR(loudnessAt(3000), farthest, 0.01 * farthest);
}

TEST_F(SoundOnLoopback, ADeviceThatWillNotOpenLeavesTheRunSilent) {
    writeGunshot();
    state.soundDevice = 3;
    startUp();
    // Start-up goes on after the first failure, so loading the gunshot fails as well and adds the
    // second message.
    ASSERT_EQ(messages.messages.size(), 2u);
    expectMessage(messages.messages[0], "Could not initialize output device", "Error",
                  MessageIcon::None);
    expectMessage(messages.messages[1], "Could not load sound sample", "Error", MessageIcon::Error);
    EXPECT_EQ(state.sampleCount, 0);
    EXPECT_EQ(state.channelCount, 0);

    Camera camera;
    for (int i = 0; i < 3; ++i) {
        frame(camera, camera);
        playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    }
    // There is no gunshot channel, so frames and shots do nothing and the count stays at two.
    EXPECT_EQ(messages.messages.size(), 2u);
    EXPECT_FALSE(audio.renderLoopback(nullptr, 0));
}

TEST_F(SoundOnLoopback, ABadGunshotFileIsReportedOnceAndTheShotsAreSilent) {
    const Bytes good = encodeWav(synthesizeGunshot(), GUNSHOT_FREQUENCY);
    struct Case {
        const char* name;
        bool present;
        Bytes file;
    };
    Bytes truncated = good;
    // The header still declares the full data size, so the data chunk claims to run past the end
    // of the file.
    truncated.resize(1000);
    Bytes wideSamples = good;
    // Byte 34 is the low byte of the bits per sample: 12 bytes of RIFF header, 8 of chunk header
    // and 14 into the format body. The other fields still describe 16-bit sound.
    wideSamples[34] = 24;
    const Case cases[] = {
        {"missing", false, {}},         {"empty", true, {}},
        {"truncated", true, truncated}, {"not a WAV file", true, Bytes(500, 'x')},
        {"24-bit", true, wideSamples},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own device, state and messages, so the counts below start from zero.
        OpenAlAudio caseAudio(AudioOutput::Loopback);
        SoundState caseState;
        RecordingMessageBoxes caseMessages;
        // The cases share one directory, so the file of the case before must go or "missing" would
        // not be missing. Removing a file that is not there is no error.
        std::filesystem::remove(directory.path / "gunshot.wav");
        if (c.present) {
            directory.write("gunshot.wav", c.file);
        }
        initSound(caseAudio, caseState, caseMessages);
        loadSounds(caseAudio, caseState, caseMessages);
        ASSERT_EQ(caseMessages.messages.size(), 1u);
        expectMessage(caseMessages.messages[0], "Could not load sound sample", "Error",
                      MessageIcon::Error);
        EXPECT_EQ(caseState.sampleCount, 0);
        EXPECT_EQ(caseState.channelCount, 0);
        // The failed sample must not stay behind under number 1, where later code could find it.
        EXPECT_EQ(caseState.samples.find(1), nullptr);

        Camera camera;
        for (int i = 0; i < 3; ++i) {
            updateListener(caseAudio, camera, camera);
            updateChannel(caseAudio, caseState, GUNSHOT_CHANNEL, &camera.position, nullptr,
                          nullptr);
            playChannel(caseAudio, caseState, GUNSHOT_CHANNEL, caseMessages);
        }
        EXPECT_EQ(both(listen(caseAudio)), 0.0);
        // Three silent shots later the load failure is still the only message.
        EXPECT_EQ(caseMessages.messages.size(), 1u);
    }
}

TEST_F(SoundOnLoopback, AFailedPlayShowsItsErrorCodeEveryTime) {
    writeGunshot();
    startUp();
    // The device is gone (the samples with it): every shot fails.
    audio.BASS_Free();
    // The state still holds the channel and its old sample handle, so playChannel() gets as far as
    // the device. This differs from a channel that was never made, which is skipped without a
    // message.
    playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const RecordedMessage& message : messages.messages) {
        expectMessage(message, "BASS error code No. 8", "Error", MessageIcon::Error);
    }
}

TEST_F(SoundOnLoopback, UnknownChannelsAreIgnored) {
    writeGunshot();
    startUp();
    const Vector place{1, 2, 3};
    updateChannel(audio, state, 2, &place, &place, &place);
    playChannel(audio, state, 2, messages);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(state.soundChannels.find(2), nullptr);
    // The update for channel 2 had x = 1; a 0 here shows that it did not land on the gunshot's
    // channel instead.
    EXPECT_EQ(state.soundChannels.find(GUNSHOT_CHANNEL)->position.x, 0.0f);

    // A channel for a sample that was never loaded is not made.
    createChannel(state, 7);
    EXPECT_EQ(state.channelCount, 1);
}

TEST(SoundStartUp, WrongLibraryVersionIsReportedAndStartUpGoesOn) {
    FakeAudio audio;
    // A working device is listed, so the version is the only thing left to complain about.
    audio.devices = {{"Speakers", true, false}};
    audio.version = 0x20000;
    SoundState state;
    RecordingMessageBoxes messages;
    initSound(audio, state, messages);
    ASSERT_EQ(messages.messages.size(), 1u);
    expectMessage(messages.messages[0], "BASS version 1.4 was not loaded", "Incorrect BASS.DLL",
                  MessageIcon::None);
    // Device 0 was opened in spite of the message.
    EXPECT_EQ(audio.openDevice, 0);
}

TEST(SoundStartUp, LowQualityMixesAtHalfTheRate) {
    for (const int lowQuality : {0, 1}) {
        FakeAudio audio;
        audio.devices = {{"Speakers", true, false}, {"Headphones", true, false}};
        SoundState state;
        // The second of two devices, so opening the first by default would be noticed.
        state.soundDevice = 1;
        state.lowQuality = lowQuality;
        RecordingMessageBoxes messages;
        initSound(audio, state, messages);
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(audio.openDevice, 1);
        // One opening only: the rate has to be right at the first attempt, not after a retry.
        ASSERT_EQ(audio.initFrequencies.size(), 1u);
        EXPECT_EQ(audio.initFrequencies[0], lowQuality ? 22050u : 44100u);
    }
}

} // namespace
