// A Windows machine without a sound card (here, wine with no sound system): DirectSound lists no
// device, the program says once that the output and then that the sample could not be had, and
// afterwards every frame and every shot is silent without another message.
#include "WineSound.h"
#include "objects/Object.h"
#include "platform/audio/DirectSoundAudio.h"
#include "resources/DeviceDialog.h"
#include "sound/DeviceDialog.h"
#include "sound/FakeDialogView.h"
#include "sound/Sound.h"
#include "sound/SoundFiles.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

// Both tests build the real DirectSound layer, not a fake, so they hold just where the runner has
// promised no sound. Skipping in SetUp keeps the test body from running at all on a machine that
// might have a device.
class NoSoundCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (wineSound() != "none") {
            GTEST_SKIP() << "only where the runner promises no sound system";
        }
    }
};

TEST_F(NoSoundCard, TheLayerFailsWithItsCodes) {
    DirectSoundAudio audio;
    std::string description;
    // Index 0 is where a device list starts, so failing there means that not even one device is
    // listed.
    EXPECT_FALSE(audio.BASS_GetDeviceDescription(0, description));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);
    EXPECT_FALSE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_DEVICE);

    // The error code changes from here on: the bytes are a proper tone, and what is refused is
    // loading before a successful BASS_Init.
    const Bytes wav = toneWav(100);
    EXPECT_EQ(audio.BASS_SampleLoad(true, wav.data(), 0, static_cast<unsigned>(wav.size()), 10,
                                    AUDIO_SAMPLE_3D),
              0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    const Vector here{};
    // No sample 1 was ever handed out, yet the expected code is the missing initialisation, not a
    // complaint about the handle.
    EXPECT_EQ(audio.BASS_SamplePlay3D(1, &here, nullptr, nullptr), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
    EXPECT_EQ(audio.BASS_ChannelIsActive(1), AUDIO_CHANNEL_STOPPED);
    EXPECT_FALSE(audio.BASS_GetEAXParameters(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(audio.BASS_Stop());
    EXPECT_FALSE(audio.BASS_Free());
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_INIT);
}

TEST_F(NoSoundCard, TheProgramSaysSoTwiceAndThenIsSilent) {
    WorkingDirectory directory;
    // With the sample file in place, the load message below cannot be put down to a missing file.
    directory.write("gunshot.wav", toneWav(4410));
    DirectSoundAudio audio;
    SoundState state;
    RecordingMessageBoxes messages;

    // The device dialog lists nothing; OK closes it on device 0.
    DeviceDialog dialog(audio, state);
    FakeDialogView view;
    dialog.handle(view, DIALOG_INIT, 0);
    EXPECT_TRUE(view.lists[DEVICE_LIST].empty());
    dialog.handle(view, DIALOG_COMMAND, DIALOG_OK);
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(state.soundDevice, 0);

    initSound(audio, state, messages);
    loadSounds(audio, state, messages);
    // An assertion that stops the test, since the lines below index both entries.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "Could not initialize output device");
    EXPECT_EQ(messages.messages[0].caption, "Error");
    EXPECT_EQ(messages.messages[1].text, "Could not load sound sample");
    EXPECT_EQ(messages.messages[1].caption, "Error");
    EXPECT_EQ(messages.messages[1].icon, MessageIcon::Error);
    EXPECT_EQ(state.sampleCount, 0);
    EXPECT_EQ(state.channelCount, 0);

    Camera camera;
    // From the second pass on, the camera stands one unit past the previous one (x = 1 against 0,
    // up to 11 against 10), so the listener really moves between updates.
    for (int i = 0; i < 12; ++i) {
        const Camera previous = camera;
        camera.position = {1.0f * i, 0, 0};
        updateListener(audio, camera, previous);
        updateChannel(audio, state, GUNSHOT_CHANNEL, &camera.position, nullptr, nullptr);
        playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    }
    EXPECT_EQ(messages.messages.size(), 2u);
}

} // namespace
