// What DirectSound makes of the layer's 3D settings, heard in the test runner's recording of the
// device: a sound comes from its side of the listener, fades with distance between the minimum
// and the maximum, and plays at the sample's volume. The recorded tone's peaks are exact
// (DirectSound pans a sound at the side wholly into that side), so they are compared closely.
#include "WineSound.h"
#include "platform/audio/DirectSoundAudio.h"
#include "sound/WavBytes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The tone's peak as recorded: 0.5 of full scale.
constexpr int TONE_PEAK = 16384;

class Listening : public ::testing::Test {
protected:
    void SetUp() override {
        if (wineSound() != "capture") {
            GTEST_SKIP() << "only where the runner records the sound device";
        }
    }

    // Opens the device, turns the listener to face front, plays one second of the tone once at
    // the position and lets the device mix it; the loudest sample on each side comes back.
    Peaks hear(Vector position, int volume = 100, Vector front = {0, 0, -1}) {
        DirectSoundAudio audio;
        EXPECT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D)) << audio.BASS_ErrorGetCode();
        EXPECT_TRUE(audio.BASS_Start());
        const Vector origin{};
        const Vector top{0, 1, 0};
        EXPECT_TRUE(audio.BASS_Set3DPosition(&origin, &origin, &front, &top));
        EXPECT_TRUE(audio.BASS_Apply3D());
        const Bytes wav = toneWav();
        const unsigned sample = audio.BASS_SampleLoad(
            true, wav.data(), 0, static_cast<unsigned>(wav.size()), 1, AUDIO_SAMPLE_3D);
        SampleInfo info;
        EXPECT_TRUE(audio.BASS_SampleGetInfo(sample, info));
        info.volume = volume;
        info.minDistance = 10.0f;
        info.maxDistance = 1000.0f;
        EXPECT_TRUE(audio.BASS_SampleSetInfo(sample, info));
        Recording before;
        readRecording(before, true);
        EXPECT_NE(audio.BASS_SamplePlay3D(sample, &position, nullptr, nullptr), 0u);
        const Recording heard = recordedPast(before.frames);
        EXPECT_TRUE(audio.BASS_Free());
        return heard.peaks;
    }

    // The recording once it runs a second and a half past where it stood at the play, which
    // holds the device's lead and more of the tone than the peaks need: it grows as the device
    // plays, and on a loaded machine it may have nothing of the tone yet a quarter of a second
    // after the play. Waited for up to 20 s.
    static Recording recordedPast(std::size_t start) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        Recording recording;
        while (!readRecording(recording, true) || recording.rate == 0 ||
               recording.frames < start + recording.rate * 3 / 2) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the recording holds " << recording.frames << " frames after 20 s";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return recording;
    }

    static int loudest(const Peaks& peaks) { return std::max(peaks.left, peaks.right); }
};

TEST_F(Listening, ASoundIsHeardFromItsSide) {
    const Peaks right = hear({5, 0, 0});
    EXPECT_NEAR(right.right, TONE_PEAK, TONE_PEAK / 50);
    EXPECT_LT(right.left, right.right / 4);
    const Peaks left = hear({-5, 0, 0});
    EXPECT_NEAR(left.left, TONE_PEAK, TONE_PEAK / 50);
    EXPECT_LT(left.right, left.left / 4);
    // Straight ahead: both sides alike.
    const Peaks ahead = hear({0, 0, -5});
    EXPECT_NEAR(ahead.left, ahead.right, TONE_PEAK / 50);
    EXPECT_GT(ahead.left, 0);
}

TEST_F(Listening, TurningTheListenerAroundSwapsTheSides) {
    const Peaks turned = hear({5, 0, 0}, 100, {0, 0, 1});
    EXPECT_GT(turned.left, 4 * turned.right);
}

TEST_F(Listening, FartherIsQuieterBetweenTheMinimumAndMaximumDistance) {
    const int atMinimum = loudest(hear({0, 0, -10}));
    EXPECT_GT(atMinimum, 0);
    // Full volume up to the minimum distance, then minimum / distance.
    EXPECT_NEAR(loudest(hear({0, 0, -3})), atMinimum, atMinimum / 50);
    EXPECT_NEAR(loudest(hear({0, 0, -40})), atMinimum / 4, atMinimum / 50);
    // No quieter than at the maximum distance.
    const int atMaximum = loudest(hear({0, 0, -1000}));
    EXPECT_NEAR(atMaximum, atMinimum / 100, atMinimum / 500 + 2);
    EXPECT_NEAR(loudest(hear({0, 0, -3000})), atMaximum, atMaximum / 20 + 2);
}

TEST_F(Listening, TheSampleVolumeScalesThePlay) {
    const int full = loudest(hear({5, 0, 0}));
    EXPECT_NEAR(loudest(hear({5, 0, 0}, 50)), full / 2, full / 50);
    EXPECT_EQ(loudest(hear({5, 0, 0}, 0)), 0);
}

} // namespace
