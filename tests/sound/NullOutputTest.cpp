// A machine without a sound card, as a server or CI runner is: OpenAL Soft's null output is the
// only device. The program lists it, starts on it and plays its shots without a single message.
#include "FakeDialogView.h"
#include "SoundFiles.h"
#include "makesound/Gunshot.h"
#include "objects/Object.h"
#include "platform/audio/OpenAlAudio.h"
#include "resources/DeviceDialog.h"
#include "sound/DeviceDialog.h"
#include "sound/Sound.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// OpenAL Soft reads its drivers once, at its first call; this runs before main.
const int nullOutputChosen = setenv("ALSOFT_DRIVERS", "null", 1);

TEST(NullOutput, TheProgramRunsSilentlyWithoutMessages) {
    ASSERT_EQ(nullOutputChosen, 0);
    WorkingDirectory directory;
    directory.write("gunshot.wav", encodeWav(synthesizeGunshot(), GUNSHOT_FREQUENCY));
    OpenAlAudio audio;
    SoundState state;
    RecordingMessageBoxes messages;

    DeviceDialog dialog(audio, state);
    FakeDialogView view;
    dialog.handle(view, DIALOG_INIT, 0);
    EXPECT_EQ(view.lists[DEVICE_LIST], (std::vector<std::string>{"No Output [EAX]"}));
    dialog.handle(view, DIALOG_COMMAND, DIALOG_OK);
    EXPECT_TRUE(view.ended);

    initSound(audio, state, messages);
    loadSounds(audio, state, messages);
    EXPECT_EQ(state.channelCount, 1);
    Camera camera;
    for (int i = 0; i < 12; ++i) {
        camera.position = {1.0f * i, 0, 0};
        updateListener(audio, camera, camera);
        updateChannel(audio, state, GUNSHOT_CHANNEL, &camera.position, nullptr, nullptr);
        playChannel(audio, state, GUNSHOT_CHANNEL, messages);
    }
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(audio.BASS_Stop());
    EXPECT_TRUE(audio.BASS_Free());
}

} // namespace
