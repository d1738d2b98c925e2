// The audio layer on real DirectSound (under wine, on ALSA's null output): devices are listed
// and opened, WAV files load as 3D samples, plays get channels and the eleventh play of a sample
// takes over the playback its flags choose.
#include "platform/audio/DirectSoundAudio.h"
#include "WineSound.h"
#include "sound/SoundFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// The default for loads in these tests: a 3D sample which, when its playbacks are used up, gives
// away the farthest one.
constexpr unsigned TAKE_OVER_FARTHEST = AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_DISTANCE;
// Far more devices than a machine has: a list that runs on past this is broken.
constexpr int MAX_DEVICES = 64;

// Counts upwards from 0 until a description is refused, so the result is also the first index that
// is not a device. A list that does not end gives MAX_DEVICES, which the caller has to treat as a
// failure.
int deviceCount(DirectSoundAudio& audio) {
    std::string description;
    int count = 0;
    while (count < MAX_DEVICES && audio.BASS_GetDeviceDescription(count, description)) {
        EXPECT_FALSE(description.empty()) << "device " << count;
        ++count;
    }
    return count;
}

// Opens and starts device 0 before each test, so the tests begin with running output. They share
// handles and the last error code through audio, and the code has to be read before another call
// can change it.
class DirectSoundDevice : public ::testing::Test {
protected:
    void SetUp() override {
        const bool opened = audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D);
        // A machine without sound skips these tests. When wineSound() says "capture" a device is
        // expected, so the same failure falls through to the ASSERT. Either way the body of the
        // test does not run.
        if (!opened && wineSound() != "capture") {
            GTEST_SKIP() << "no sound device (error " << audio.BASS_ErrorGetCode() << ")";
        }
        ASSERT_TRUE(opened) << "error " << audio.BASS_ErrorGetCode();
        ASSERT_TRUE(audio.BASS_Start());
    }

    // Writes the bytes over sound.wav and loads that file, returning the sample's handle or 0 when
    // it is refused. The default of 10 playbacks is what makes the eleventh play the first one
    // without a place.
    unsigned loadFile(const Bytes& wav, unsigned flags = TAKE_OVER_FARTHEST,
                      unsigned playbacks = 10) {
        directory.write("sound.wav", wav);
        return audio.BASS_SampleLoad(false, "sound.wav", 0, 0, playbacks, flags);
    }

    // A tone that plays until it is taken over or stopped.
    unsigned loadLoopingTone(unsigned flags) {
        // 4410 frames last a tenth of a second at 44100 Hz, so without the loop flag a tone could
        // end by itself before a test has looked at it.
        const unsigned sample = loadFile(toneWav(4410), flags | AUDIO_SAMPLE_LOOP);
        // ASSERT cannot be used in a function that returns a value, so a failed load is reported
        // here and the 0 goes on to the caller.
        EXPECT_NE(sample, 0u) << "error " << audio.BASS_ErrorGetCode();
        return sample;
    }

    // Returns the new channel, or 0 when no play was started. The two null pointers leave out the
    // optional vectors.
    unsigned play(unsigned sample, Vector position) {
        return audio.BASS_SamplePlay3D(sample, &position, nullptr, nullptr);
    }

    // Declared before audio, so it is destroyed after it.
    WorkingDirectory directory;
    DirectSoundAudio audio;
};

// Uses an object of its own that is never opened successfully, so it shows that listing works
// without an open device and needs no skip.
TEST(DirectSoundDevices, AreListedAndEndWithAnError) {
    DirectSoundAudio audio;
    EXPECT_EQ(audio.BASS_GetVersion(), AUDIO_VERSION);
    const int count = deviceCount(audio);
    EXPECT_LT(count, MAX_DEVICES);
    if (wineSound() == "capture") {
        EXPECT_GE(count, 1);
    }
    std::string description = "kept";
    // count is the first index past the list. The refused call must leave the string as it was,
    // which the word "kept" shows.
    EXPECT_FALSE(audio.BASS_GetDeviceDescription(count, description));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
    EXPECT_EQ(description, "kept");
    EXPECT_FALSE(audio.BASS_GetDeviceDescription(-1, description));
    EXPECT_FALSE(audio.BASS_Init(count, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
}

TEST_F(DirectSoundDevice, OpensOnceAndClosesOnce) {
    // SetUp has already opened the device, so a second opening must fail without closing the
    // first: the BASS_Free that follows still succeeds.
    EXPECT_FALSE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ALREADY);
    EXPECT_TRUE(audio.BASS_Free());
    // A call that succeeds sets the code back, so an old error is not left to be read later.
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);

    // Closed, every call but the listing fails with the same code.
    EXPECT_FALSE(audio.BASS_Free());
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_EQ(loadFile(toneWav(100)), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_FALSE(audio.BASS_Start());
    EXPECT_FALSE(audio.BASS_Apply3D());
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);

    // Refused for its rate while closed, and it must leave the object closed, or the next opening
    // would fail as a second one.
    EXPECT_FALSE(audio.BASS_Init(0, 4000, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_FREQUENCY);
    // Low quality, and without 3D: a 3D sample is then refused.
    ASSERT_TRUE(audio.BASS_Init(0, 22050, 0));
    // The default flags ask for a 3D sample, which this device was opened without.
    EXPECT_EQ(loadFile(toneWav(100)), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_3D);
    EXPECT_FALSE(audio.BASS_Set3DFactors(1, 1, 1));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_3D);
}

TEST_F(DirectSoundDevice, SampleTakesItsSettingsFromTheFile) {
    struct Case {
        const char* what;
        WavFormat format;
        int frames;
    };
    const Case cases[] = {
        {"mono 16-bit", {1, 1, 22050, 16}, 2205},
        {"stereo, mixed down", {1, 2, 44100, 16}, 441},
        {"8-bit", {1, 1, 11025, 8}, 1000},
        // Smaller than the smallest sound buffer DirectSound makes.
        {"one frame", {1, 1, 44100, 16}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 2 bytes for mono 16-bit, 4 for stereo 16-bit and 1 for mono 8-bit.
        const unsigned bytesPerFrame = c.format.channels * c.format.bitsPerSample / 8;
        const Bytes data(static_cast<std::size_t>(c.frames) * bytesPerFrame, 0x40);
        const unsigned sample =
            loadFile(riff({chunk("fmt ", fmtBody(c.format)), chunk("data", data)}));
        ASSERT_NE(sample, 0u) << "error " << audio.BASS_ErrorGetCode();
        SampleInfo info;
        ASSERT_TRUE(audio.BASS_SampleGetInfo(sample, info));
        EXPECT_EQ(info.frequency, c.format.frequency);
        // The length is that of the sample as mono 16-bit, whatever the file holds: 441 stereo
        // frames take 1764 bytes in the file and count as 882, and 1000 8-bit frames grow from
        // 1000 bytes to 2000.
        EXPECT_EQ(info.length, static_cast<unsigned>(c.frames) * 2);
        EXPECT_EQ(info.maxPlaybacks, 10);
        EXPECT_EQ(info.flags, TAKE_OVER_FARTHEST);

        info.volume = 50;
        info.minDistance = 10.0f;
        info.maxDistance = 1000.0f;
        ASSERT_TRUE(audio.BASS_SampleSetInfo(sample, info));
        // A fresh structure, so the values compared below come from the audio layer and not from
        // what was just written into info.
        SampleInfo kept;
        ASSERT_TRUE(audio.BASS_SampleGetInfo(sample, kept));
        EXPECT_EQ(kept.volume, 50);
        EXPECT_EQ(kept.minDistance, 10.0f);
        EXPECT_EQ(kept.maxDistance, 1000.0f);
        // Played after the settings were changed, and for the one-frame sample too, which has to
        // work in a buffer longer than itself.
        EXPECT_NE(play(sample, {0, 0, -20}), 0u) << "error " << audio.BASS_ErrorGetCode();
    }
}

TEST_F(DirectSoundDevice, BadFilesAndSettingsAreRefusedWithTheirCode) {
    struct Case {
        const char* what;
        Bytes file;
        int error;
    };
    // A file that cannot be followed as a WAV gives one code, and a well-formed file in an
    // unsupported format another. The second case announces 100000 data bytes but carries far
    // fewer. The last differs from plain 16-bit mono in its format tag: 2 instead of the 1 for
    // PCM.
    const Case cases[] = {
        {"not a WAV file", Bytes{'h', 'e', 'l', 'l', 'o'}, AUDIO_ERROR_FILE_FORM},
        {"data past the end",
         riff({chunk("fmt ", fmtBody({})), chunk("data", toneData(10), 100000)}),
         AUDIO_ERROR_FILE_FORM},
        {"24-bit", riff({chunk("fmt ", fmtBody({1, 1, 44100, 24})), chunk("data", Bytes(30))}),
         AUDIO_ERROR_FORMAT},
        {"compressed", riff({chunk("fmt ", fmtBody({2, 1, 44100, 16})), chunk("data", Bytes(30))}),
         AUDIO_ERROR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadFile(c.file), 0u);
        EXPECT_EQ(audio.BASS_ErrorGetCode(), c.error);
    }
    // Calls the loader directly, because loadFile would first create the file.
    EXPECT_EQ(audio.BASS_SampleLoad(false, "missing.wav", 0, 0, 10, TAKE_OVER_FARTHEST), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_FILE_OPEN);

    const unsigned sample = loadFile(toneWav(100));
    ASSERT_NE(sample, 0u);
    SampleInfo info;
    ASSERT_TRUE(audio.BASS_SampleGetInfo(sample, info));
    // A maximum below the minimum is no valid range, so the pair must be refused.
    info.maxDistance = 1.0f;
    info.minDistance = 2.0f;
    EXPECT_FALSE(audio.BASS_SampleSetInfo(sample, info));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);
    // A handle that was never given out: one sample has loaded in this test, and this number lies
    // well past it.
    EXPECT_FALSE(audio.BASS_SampleGetInfo(sample + 100, info));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    EXPECT_EQ(play(sample + 100, {}), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
}

TEST_F(DirectSoundDevice, APlayRunsToItsEnd) {
    // A twentieth of a second: over long before the wait gives up.
    const unsigned sample = loadFile(toneWav(2205));
    ASSERT_NE(sample, 0u);
    const unsigned channel = play(sample, {0, 0, -5});
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_OK);
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_PLAYING);
    // The limit turns a channel that never ends into a failed check instead of a test that hangs.
    // The steady clock is not moved by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (audio.BASS_ChannelIsActive(channel) == AUDIO_CHANNEL_PLAYING &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_STOPPED);
    // 0 is what a failed play returns, so a caller may ask about it and must be told that nothing
    // is playing.
    EXPECT_EQ(audio.BASS_ChannelIsActive(0), AUDIO_CHANNEL_STOPPED);
}

TEST_F(DirectSoundDevice, AnEleventhPlayTakesOverAsTheSampleSays) {
    // Ten plays at distances 1 … 10 in this order: the oldest is at 5, the farthest second.
    const float distances[] = {5, 10, 3, 1, 7, 2, 9, 4, 8, 6};
    struct Case {
        const char* what;
        unsigned flags;
        // Index into distances of the play that is taken over; -1 for none.
        int takenOver;
    };
    // The farthest play is the 10 at index 1 and the oldest is the 5 at index 0, so the two rules
    // cannot be mistaken for each other. Nothing gives the plays different volumes, so the
    // quietest is a tie, which goes to the oldest.
    const Case cases[] = {
        {"farthest", AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_DISTANCE, 1},
        {"oldest", AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_POSITION, 0},
        {"oldest, as the quietest", AUDIO_SAMPLE_3D | AUDIO_SAMPLE_OVER_VOLUME, 0},
        {"none", AUDIO_SAMPLE_3D, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned sample = loadLoopingTone(c.flags);
        ASSERT_NE(sample, 0u);
        std::vector<unsigned> channels;
        for (const float distance : distances) {
            // Placed along one axis, so the number is the distance from the origin. These ten use
            // up the sample's playbacks, and as the tones loop none becomes free by ending.
            channels.push_back(play(sample, {0, 0, -distance}));
            ASSERT_NE(channels.back(), 0u) << "error " << audio.BASS_ErrorGetCode();
        }
        // Nearer than the other ten, so the new play can never count as the farthest itself.
        const unsigned eleventh = play(sample, {0, 0, -0.5f});
        if (c.takenOver < 0) {
            EXPECT_EQ(eleventh, 0u);
            EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_CHANNEL);
        } else {
            EXPECT_NE(eleventh, 0u);
            EXPECT_EQ(audio.BASS_ChannelIsActive(eleventh), AUDIO_CHANNEL_PLAYING);
        }
        // The channel that was taken over must read as stopped under its old handle, although its
        // playback now serves the new one. The other nine, or all ten when none gives way, must be
        // left alone.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            const int expected =
                static_cast<int>(i) == c.takenOver ? AUDIO_CHANNEL_STOPPED : AUDIO_CHANNEL_PLAYING;
            EXPECT_EQ(audio.BASS_ChannelIsActive(channels[i]), expected) << "play " << i;
        }
        // SetUp is not run again between the cases of one test, so the device is closed, opened
        // and started by hand. That leaves the looping tones of this case out of the next.
        ASSERT_TRUE(audio.BASS_Free());
        ASSERT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
        ASSERT_TRUE(audio.BASS_Start());
    }
}

TEST_F(DirectSoundDevice, StoppedOutputKeepsItsPlaysForTheStart) {
    const unsigned sample = loadLoopingTone(TAKE_OVER_FARTHEST);
    const unsigned before = play(sample, {0, 0, -1});
    ASSERT_NE(before, 0u);
    ASSERT_TRUE(audio.BASS_Stop());
    // Stopping the output pauses it as a whole; the channel still counts as playing.
    EXPECT_EQ(audio.BASS_ChannelIsActive(before), AUDIO_CHANNEL_PLAYING);
    // Played while stopped: waits for the start.
    const unsigned during = play(sample, {0, 0, -2});
    ASSERT_NE(during, 0u);
    EXPECT_EQ(audio.BASS_ChannelIsActive(during), AUDIO_CHANNEL_PLAYING);
    ASSERT_TRUE(audio.BASS_Start());
    // Both tones loop, so neither can have run out in the meantime: a stopped channel here would
    // mean that the stop or the start had lost it.
    EXPECT_EQ(audio.BASS_ChannelIsActive(before), AUDIO_CHANNEL_PLAYING);
    EXPECT_EQ(audio.BASS_ChannelIsActive(during), AUDIO_CHANNEL_PLAYING);
}

TEST_F(DirectSoundDevice, ListenerAndChannelsMoveWhenApplied) {
    EXPECT_TRUE(audio.BASS_Set3DFactors(1.0f, 1.0f, 1.0f));
    // Negative factors are accepted, unlike the 0 given as the first factor in the next call.
    EXPECT_TRUE(audio.BASS_Set3DFactors(-1.0f, 2.0f, -1.0f));
    EXPECT_FALSE(audio.BASS_Set3DFactors(0.0f, 1.0f, 1.0f));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);
    // DirectSound's rolloff factor goes up to 10, so 11 is just past the range.
    EXPECT_FALSE(audio.BASS_Set3DFactors(1.0f, 11.0f, 1.0f));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);

    const Vector position{1, 2, 3};
    const Vector velocity{0, 0, -1};
    const Vector front{0, 0, -1};
    const Vector top{0, 1, 0};
    EXPECT_TRUE(audio.BASS_Set3DPosition(&position, &velocity, &front, &top));
    // Each of the vectors may be left out, even all four at once.
    EXPECT_TRUE(audio.BASS_Set3DPosition(nullptr, nullptr, nullptr, nullptr));

    const unsigned sample = loadLoopingTone(TAKE_OVER_FARTHEST);
    const unsigned channel = play(sample, {0, 0, -1});
    ASSERT_NE(channel, 0u);
    const Vector moved{5, 0, 0};
    // No position is read back here: the checks are that the calls succeed and that the tone plays
    // on after the move is applied.
    EXPECT_TRUE(audio.BASS_ChannelSet3DPosition(channel, &moved, nullptr, nullptr));
    EXPECT_TRUE(audio.BASS_Apply3D());
    EXPECT_EQ(audio.BASS_ChannelIsActive(channel), AUDIO_CHANNEL_PLAYING);
    EXPECT_FALSE(audio.BASS_ChannelSet3DPosition(channel + 100, &moved, nullptr, nullptr));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
}

TEST_F(DirectSoundDevice, ReverbIsThereOrReportedMissing) {
    // The four start at -1, which no check below accepts, so a value that was not filled in is
    // noticed.
    int environment = -1;
    float mix = -1.0f;
    float decay = -1.0f;
    float damping = -1.0f;
    // Without reverb, reading and writing must fail with the same code, and the test ends there as
    // passed.
    if (!audio.BASS_GetEAXParameters(&environment, &mix, &decay, &damping)) {
        EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_EAX);
        EXPECT_FALSE(audio.BASS_SetEAXParameters(-1, 0.0f, -1.0f, -1.0f));
        EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_NO_EAX);
        return;
    }
    // Dry from the start.
    EXPECT_EQ(mix, 0.0f);
    EXPECT_GE(environment, 0);
    // Environments run from 0 to 25; 26 is the first one refused at the end of the test.
    EXPECT_LT(environment, 26);
    ASSERT_TRUE(audio.BASS_SetEAXParameters(2, 0.5f, -1.0f, -1.0f));
    ASSERT_TRUE(audio.BASS_GetEAXParameters(&environment, &mix, &decay, &damping));
    EXPECT_EQ(environment, 2);
    EXPECT_FLOAT_EQ(mix, 0.5f);
    // A negative value leaves its setting alone: this call changes decay and damping, and the
    // environment 2 and mix 0.5 of the call before must still be there.
    ASSERT_TRUE(audio.BASS_SetEAXParameters(-1, -1.0f, 3.0f, 0.5f));
    ASSERT_TRUE(audio.BASS_GetEAXParameters(&environment, &mix, &decay, &damping));
    EXPECT_EQ(environment, 2);
    EXPECT_FLOAT_EQ(mix, 0.5f);
    EXPECT_FLOAT_EQ(decay, 3.0f);
    EXPECT_FLOAT_EQ(damping, 0.5f);
    EXPECT_FALSE(audio.BASS_SetEAXParameters(26, -1.0f, -1.0f, -1.0f));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_ILLEGAL_PARAMETER);
}

} // namespace
