// The audio layer on real OpenAL Soft, heard through its loopback device: what is played shows
// up in the mix, from the side and at the loudness its place asks for.
#include "Loopback.h"
#include "WavBytes.h"
#include "makesound/Gunshot.h"
#include "platform/audio/OpenAlAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Plays sounds through OpenAlAudio on its loopback output, pulls the mixed frames back with listen
// or renderLoopback, and judges the result by the loudness of the left and right channels. Mixing
// moves on only as frames are pulled, so the tests choose exactly how much time passes between a
// play, a change and a measurement. The usual path is loadTone, play, settled to measure, then
// finish, so that one tone cannot leak into the next measurement. Tests that look at the device
// before or around BASS_Init build their own OpenAlAudio instead of using the fixture, which has
// already opened one.
constexpr unsigned TAKE_OVER_FARTHEST = AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_DISTANCE;

class LoopbackAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT rather than EXPECT: when SetUp fails fatally, GoogleTest skips the test body, so
        // no test runs on a closed device.
        ASSERT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
        ASSERT_TRUE(audio.BASS_Start());
    }

    // One second of a steady tone, heard in full up to 10 units and no quieter than at 1000.
    unsigned loadTone(unsigned flags = TAKE_OVER_FARTHEST, unsigned playbacks = 10) {
        const Bytes wav = toneWav();
        const unsigned sample = audio.BASS_SampleLoad(
            true, wav.data(), 0, static_cast<unsigned>(wav.size()), playbacks, flags);
        EXPECT_NE(sample, 0u) << "error " << audio.BASS_ErrorGetCode();
        SampleInfo info;
        // The sample's info is read first and written back whole, so only the two distances change
        // and the volume, flags and playback limit stay as loaded.
        EXPECT_TRUE(audio.BASS_SampleGetInfo(sample, info));
        info.minDistance = 10.0f;
        info.maxDistance = 1000.0f;
        EXPECT_TRUE(audio.BASS_SampleSetInfo(sample, info));
        return sample;
    }

    // Returns the channel handle, or 0 when the play was refused. Callers that need the reason
    // read BASS_ErrorGetCode before making another call, because a later success clears it.
    unsigned play(unsigned sample, Vector position) {
        return audio.BASS_SamplePlay3D(sample, &position, nullptr, nullptr);
    }

    // Loudness of a playback once it has settled (past the first few milliseconds, where the
    // mixer fades a new sound in).
    Loudness settled() {
        // 441 frames are 10 ms at 44100 Hz. They are mixed and thrown away, so the measurement
        // that follows holds only the steady level.
        listen(audio, 441);
        return listen(audio);
    }

    // Mixes on until every playback of the tone has ended.
    void finish() { listen(audio, 2 * 44100); }

    // GoogleTest builds a new fixture for each test, so samples, channels and listener settings do
    // not carry over from one test to the next.
    OpenAlAudio audio{AudioOutput::Loopback};
};

TEST(LoopbackDevice, IsTheOneDeviceAndHasReverb) {
    OpenAlAudio audio(AudioOutput::Loopback);
    std::string description;
    // The description and the version are asked for before BASS_Init: neither needs an open
    // device.
    ASSERT_TRUE(audio.BASS_GetDeviceDescription(0, description));
    EXPECT_EQ(description, "Loopback");
    EXPECT_FALSE(audio.BASS_GetDeviceDescription(1, description));
    EXPECT_EQ(audio.BASS_GetVersion(), 0x40001u);

    ASSERT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
    // Both start at -1, a value the checks below do not accept, so they prove that the call wrote
    // its results.
    int environment = -1;
    float mix = -1.0f;
    EXPECT_TRUE(audio.BASS_GetEAXParameters(&environment, &mix, nullptr, nullptr));
    EXPECT_EQ(environment, 0);
    EXPECT_EQ(mix, 0.0f);
    EXPECT_TRUE(audio.BASS_Free());
    EXPECT_FALSE(audio.BASS_GetEAXParameters(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
}

TEST_F(LoopbackAudio, AShotIsInTheMixSampleForSample) {
    const std::vector<std::int16_t> shot = synthesizeGunshot();
    const std::vector<unsigned char> wav = encodeWav(shot, GUNSHOT_FREQUENCY);
    const unsigned sample = audio.BASS_SampleLoad(
        true, wav.data(), 0, static_cast<unsigned>(wav.size()), 10, TAKE_OVER_FARTHEST);
    ASSERT_NE(sample, 0u);
    // Silence before the play shows that whatever is heard later comes from the shot alone.
    EXPECT_EQ(both(listen(audio)), 0.0);

    // At the listener's own place the shot is neither panned nor attenuated.
    const unsigned channel = play(sample, {0, 0, 0});
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_PLAYING);
    const int frames = static_cast<int>(shot.size());
    // The mix is interleaved stereo, two floats per frame: frame i has its left value at 2 * i and
    // its right value at 2 * i + 1.
    std::vector<float> mix(2 * shot.size());
    ASSERT_TRUE(audio.renderLoopback(mix.data(), frames));

    // The left channel is the recording, scaled: their correlation is all but perfect.
    double products = 0.0;
    double shotEnergy = 0.0;
    double mixEnergy = 0.0;
    for (int i = 0; i < frames; ++i) {
        // Dividing by 32768 brings 16-bit samples into the range -1 to 1, the scale of the float
        // mix.
        const double recorded = shot[i] / 32768.0;
        products += recorded * mix[2 * i];
        shotEnergy += recorded * recorded;
        mixEnergy += mix[2 * i] * mix[2 * i];
    }
    EXPECT_GT(mixEnergy, 0.0);
    // Normalized correlation ignores gain. If the mix were exactly half the recording, with shot
    // energy E, the products would sum to 0.5 E and the mix energy to 0.25 E, giving 0.5 E /
    // sqrt(0.25 E * E) = 1. A shift in time or another waveform lowers it. A silent mix would make
    // this 0 / 0, hence the energy check before it.
    EXPECT_GT(products / std::sqrt(shotEnergy * mixEnergy), 0.99);

    // The render above covered just the shot's own frames; mixing on past its end lets the channel
    // be seen as stopped.
    listen(audio);
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_STOPPED);
    EXPECT_EQ(both(listen(audio)), 0.0);
}

TEST_F(LoopbackAudio, ASoundIsHeardFromItsSide) {
    const unsigned tone = loadTone();
    const Loudness right = [&] {
        play(tone, {20, 0, 0});
        return settled();
    }();
    // The first tone lasts a second and would still sound on the right while the left one is
    // measured, so it has to end first.
    finish();
    const Loudness left = [&] {
        play(tone, {-20, 0, 0});
        return settled();
    }();
    EXPECT_GT(right.right, 4 * right.left);
    EXPECT_GT(left.left, 4 * left.right);
}

TEST_F(LoopbackAudio, FartherIsQuieterUpToTheMaximumDistance) {
    const unsigned tone = loadTone();
    // Plays straight ahead, along negative z, so that only distance changes and not the side. It
    // waits for the tone to end before returning, which keeps each distance's measurement
    // separate.
    auto loudnessAt = [&](float distance) {
        play(tone, {0, 0, -distance});
        const double heard = both(settled());
        finish();
        return heard;
    };
    const double within = loudnessAt(5);
    const double atMinimum = loudnessAt(10);
    const double at100 = loudnessAt(100);
    const double atMaximum = loudnessAt(1000);
    const double beyond = loudnessAt(2000);

    // Full volume up to the minimum distance, then minimum / distance.
    EXPECT_NEAR(within, atMinimum, 0.01 * atMinimum);
    // 10 / 100 gives 0.1 of the full level, and the tolerance accepts 0.09 to 0.11 of it. At 1000
    // the same rule gives 0.01, which is quieter but not silent, and 2000 is held at that level.
    EXPECT_NEAR(at100, 0.1 * atMinimum, 0.01 * atMinimum);
    EXPECT_LT(atMaximum, at100);
    EXPECT_GT(atMaximum, 0.0);
    EXPECT_NEAR(beyond, atMaximum, 0.01 * atMaximum);
}

TEST_F(LoopbackAudio, SampleVolumeScalesLaterPlays) {
    const unsigned tone = loadTone();
    SampleInfo info;
    ASSERT_TRUE(audio.BASS_SampleGetInfo(tone, info));
    EXPECT_EQ(info.frequency, 44100u);
    EXPECT_EQ(info.volume, 100);
    EXPECT_EQ(info.maxPlaybacks, 10);
    // The length is in bytes: one second of 44100 mono frames at two bytes each, 88200 in all.
    EXPECT_EQ(info.length, 2u * 44100u);
    EXPECT_EQ(info.flags, TAKE_OVER_FARTHEST);

    play(tone, {0, 0, -10});
    const double full = both(settled());
    finish();
    info.volume = 50;
    ASSERT_TRUE(audio.BASS_SampleSetInfo(tone, info));
    play(tone, {0, 0, -10});
    EXPECT_NEAR(both(settled()), 0.5 * full, 0.01 * full);

    // The rest of info is still the set just accepted, so the zero minimum distance alone causes
    // the refusal.
    info.minDistance = 0.0f;
    EXPECT_FALSE(audio.BASS_SampleSetInfo(tone, info));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);
}

// Ten playbacks are busy; the farthest of them (the fifth) is not the oldest (the first).
TEST_F(LoopbackAudio, AnEleventhPlayTakesOverAsTheSampleSays) {
    const float distances[10] = {20, 30, 40, 50, 200, 60, 70, 80, 90, 100};
    struct Case {
        unsigned overFlags;
        int takenOver;
    };
    // By distance, the playback at 200 (index 4) gives way; by position, the oldest (index 0)
    // does. Without either flag nothing gives way and the play is refused, written as -1.
    const Case cases[] = {
        {AUDIO_SAMPLE_OVER_DISTANCE, 4},
        {AUDIO_SAMPLE_OVER_POSITION, 0},
        {0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overFlags);
        // Each case loads its own sample, since the flags and the limit of ten playbacks belong to
        // the sample.
        const unsigned tone = loadTone(AUDIO_SAMPLE_3D | c.overFlags);
        std::vector<unsigned> channels;
        for (const float distance : distances) {
            channels.push_back(play(tone, {0, 0, -distance}));
            ASSERT_NE(channels.back(), 0u);
        }
        listen(audio, 441);

        // At distance 5 the new sound is nearer than all ten, so the distance rule has a farther
        // one to replace.
        const unsigned eleventh = play(tone, {0, 0, -5});
        if (c.takenOver < 0) {
            EXPECT_EQ(eleventh, 0u);
            EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_CHANNEL);
        } else {
            EXPECT_NE(eleventh, 0u);
            EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);
            EXPECT_EQ(audio.BASS_ChannelIsActive(eleventh), AUDIO_CHANNEL_PLAYING);
        }
        int active = 0;
        for (int i = 0; i < 10; ++i) {
            const bool playing = audio.BASS_ChannelIsActive(channels[i]) == AUDIO_CHANNEL_PLAYING;
            // With takenOver at -1 the right side is true for every i, so in the refused case all
            // ten must still be playing.
            EXPECT_EQ(playing, i != c.takenOver) << "playback " << i;
            active += playing ? 1 : 0;
        }
        // Either nine survivors plus the new playback, or the ten old ones and no new one: the
        // total stays at the limit.
        EXPECT_EQ(active + (eleventh != 0 ? 1 : 0), 10);
        finish();
    }
}

TEST_F(LoopbackAudio, AChannelMovesWhenTheChangesAreApplied) {
    const unsigned tone = loadTone();
    const unsigned channel = play(tone, {20, 0, 0});
    const Loudness before = settled();
    EXPECT_GT(before.right, 4 * before.left);

    const Vector left{-20, 0, 0};
    // The new position is only recorded here. The tone must stay on the right until BASS_Apply3D,
    // and the listen in between proves it.
    ASSERT_TRUE(audio.BASS_ChannelSet3DPosition(channel, &left, nullptr, nullptr));
    const Loudness pending = listen(audio);
    EXPECT_GT(pending.right, 4 * pending.left);

    ASSERT_TRUE(audio.BASS_Apply3D());
    const Loudness moved = settled();
    EXPECT_GT(moved.left, 4 * moved.right);
}

TEST_F(LoopbackAudio, TurningTheListenerAroundSwapsTheSides) {
    const unsigned tone = loadTone();
    play(tone, {20, 0, 0});
    const Loudness facingAway = settled();

    const Vector front{0, 0, 1};
    const Vector top{0, 1, 0};
    // The listener's right is front cross top. Facing negative z that is (1, 0, 0); facing
    // positive z with the same top it is (-1, 0, 0), so the unmoved source at x = 20 is now on the
    // left.
    ASSERT_TRUE(audio.BASS_Set3DPosition(nullptr, nullptr, &front, &top));
    ASSERT_TRUE(audio.BASS_Apply3D());
    const Loudness turned = settled();
    EXPECT_GT(facingAway.right, 4 * facingAway.left);
    EXPECT_GT(turned.left, 4 * turned.right);
}

TEST_F(LoopbackAudio, StopPausesAndStartResumes) {
    const unsigned tone = loadTone();
    const unsigned channel = play(tone, {0, 0, -10});
    EXPECT_GT(both(settled()), 0.1);

    ASSERT_TRUE(audio.BASS_Stop());
    EXPECT_EQ(both(listen(audio)), 0.0);
    // A stopped device is silent, yet the channel still counts as playing: the playback is held,
    // not ended, and goes on after BASS_Start.
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_PLAYING);

    ASSERT_TRUE(audio.BASS_Start());
    EXPECT_GT(both(settled()), 0.1);
}

TEST_F(LoopbackAudio, ReverbLeavesATailOnlyWhenMixedIn) {
    const Bytes click = riff({chunk("fmt ", fmtBody({})), chunk("data", toneData(2205))});
    const unsigned sample = audio.BASS_SampleLoad(
        true, click.data(), 0, static_cast<unsigned>(click.size()), 10, TAKE_OVER_FARTHEST);
    ASSERT_NE(sample, 0u);
    auto tailAfterClick = [&] {
        play(sample, {0, 0, -1});
        // Mixes the click's 2205 frames plus 10 ms to spare, so what is measured next can only be
        // reverb.
        listen(audio, 2205 + 441);
        return both(listen(audio));
    };
    EXPECT_EQ(tailAfterClick(), 0.0);
    // Four more seconds of mixing separate the dry run from the one with reverb.
    listen(audio, 4 * 44100);

    const int HANGAR = 10;
    ASSERT_TRUE(audio.BASS_SetEAXParameters(HANGAR, 1.0f, -1.0f, -1.0f));
    EXPECT_GT(tailAfterClick(), 0.001);

    EXPECT_FALSE(audio.BASS_SetEAXParameters(26, -1.0f, -1.0f, -1.0f));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);
}

TEST(LoopbackDevice, MixesAtLowQuality) {
    OpenAlAudio audio(AudioOutput::Loopback);
    // The tone is recorded at 44100 Hz, so at this output rate the mixer has to resample it. The
    // frame counts below are halved to match: 220 frames are about 10 ms and 2205 are 100 ms.
    ASSERT_TRUE(audio.BASS_Init(0, 22050, AUDIO_DEVICE_3D));
    ASSERT_TRUE(audio.BASS_Start());
    const Bytes wav = toneWav();
    const unsigned tone = audio.BASS_SampleLoad(
        true, wav.data(), 0, static_cast<unsigned>(wav.size()), 1, AUDIO_SAMPLE_3D);
    const Vector ahead{0, 0, -1};
    ASSERT_NE(audio.BASS_SamplePlay3D(tone, &ahead, nullptr, nullptr), 0u);
    listen(audio, 220);
    EXPECT_GT(both(listen(audio, 2205)), 0.1);
}

// Each failing call leaves its own code; the next successful call clears it.
TEST(LoopbackDevice, FailuresLeaveTheirErrorCode) {
    OpenAlAudio audio(AudioOutput::Loopback);
    const Bytes wav = toneWav(100);
    const auto size = static_cast<unsigned>(wav.size());
    const Vector origin;

    EXPECT_EQ(audio.BASS_SampleLoad(true, wav.data(), 0, size, 10, AUDIO_SAMPLE_3D), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_FALSE(audio.BASS_Init(1, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
    EXPECT_FALSE(audio.BASS_Init(0, 10, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_FREQUENCY);

    // Succeeds after two refused attempts, so a failed BASS_Init leaves no device open.
    ASSERT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);
    EXPECT_FALSE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ALREADY);

    EXPECT_EQ(audio.BASS_SamplePlay3D(12345, &origin, nullptr, nullptr), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    // Loading without the 3D flag is allowed; it is the 3D play of such a sample that fails.
    const unsigned flat = audio.BASS_SampleLoad(true, wav.data(), 0, size, 10, 0);
    ASSERT_NE(flat, 0u);
    EXPECT_EQ(audio.BASS_SamplePlay3D(flat, &origin, nullptr, nullptr), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_3D);
    // An unknown channel reads as stopped, just like one that has ended; the error code tells them
    // apart.
    EXPECT_EQ(audio.BASS_ChannelIsActive(0), AUDIO_CHANNEL_STOPPED);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    EXPECT_EQ(audio.BASS_SampleLoad(true, wav.data(), 0, size, 0, AUDIO_SAMPLE_3D), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);

    const unsigned shot = audio.BASS_SampleLoad(true, wav.data(), 0, size, 10, AUDIO_SAMPLE_3D);
    ASSERT_NE(audio.BASS_SamplePlay3D(shot, &origin, nullptr, nullptr), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);

    ASSERT_TRUE(audio.BASS_Free());
    // The handle was good before BASS_Free, but the closed device is reported first: the code is
    // INIT, not HANDLE.
    EXPECT_EQ(audio.BASS_SamplePlay3D(shot, &origin, nullptr, nullptr), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_FALSE(audio.BASS_Free());
}

} // namespace
