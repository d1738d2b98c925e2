// The output-device dialog as its procedure runs it: what the list shows, what a click stores,
// and what closes the dialog.
#include "resources/DeviceDialog.h"
#include "FakeAudio.h"
#include "FakeDialogView.h"
#include "platform/audio/OpenAlAudio.h"
#include "sound/DeviceDialog.h"
#include "sound/Sound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives DeviceDialog by sending its handle method the messages a real dialog would, with
// FakeAudio supplying the devices and FakeDialogView standing for the controls. The init message
// probes the devices and fills the list; command messages then copy the user's choices from the
// view into SoundState or end the dialog. A test therefore sets the devices before opening,
// changes the view before sending a click, and reads the outcome from the state and the view. The
// last two tests check the dialog on the loopback device and the template it is built from.
constexpr unsigned long command(int id, int notification = 0) {
    // The control id sits in the low 16 bits and the notification in the bits above: id 2001 with
    // notification 1 gives 2001 + 65536 = 67537.
    return static_cast<unsigned long>(id) | (static_cast<unsigned long>(notification) << 16);
}

class DeviceDialogTest : public ::testing::Test {
protected:
    void open(std::vector<FakeDevice> devices) {
        // The devices must be in place before the init message, because handling it is what probes
        // them.
        audio.devices = std::move(devices);
        EXPECT_TRUE(dialog.handle(view, DIALOG_INIT, 0));
    }

    bool send(int id, int notification = 0) {
        return dialog.handle(view, DIALOG_COMMAND, command(id, notification));
    }

    void select(int entry) {
        // Setting the selection in the fake view notifies no one, so the message is sent by hand,
        // and only after the selection, which the dialog reads back from the view.
        view.selectListEntry(DEVICE_LIST, entry);
        send(DEVICE_LIST, LIST_SELECTION_CHANGED);
    }

    // Operator [] creates an empty list when no entry was added, so this also works after opening
    // with no devices.
    const std::vector<std::string>& entries() { return view.lists[DEVICE_LIST]; }

    FakeAudio audio;
    SoundState state;
    // Built from audio and state, so both must be declared above it: members are initialized in
    // the order of declaration.
    DeviceDialog dialog{audio, state};
    FakeDialogView view;
};

TEST_F(DeviceDialogTest, ListsTheDevicesThatOpenAndMarksReverb) {
    open({{"Speakers", true, true},
          {"USB headset", true, false},
          {"Broken card", false, true},
          {"HDMI", true, true}});
    EXPECT_EQ(entries(), (std::vector<std::string>{"Speakers [EAX]", "USB headset", "HDMI [EAX]"}));
    EXPECT_EQ(view.selectedListEntry(DEVICE_LIST), 0);
    // Every probe was closed again; the program opens its device later.
    EXPECT_EQ(audio.openDevice, -1);
    // The count includes the failed attempt on the broken card: every device is tried once, each
    // at 44100 Hz.
    EXPECT_EQ(audio.initCount, 4);
    EXPECT_EQ(audio.initFrequencies, (std::vector<unsigned>{44100, 44100, 44100, 44100}));
    EXPECT_FALSE(view.ended);
}

// Entry 2 is device 3: the device that failed its probe does not shift the choice.
TEST_F(DeviceDialogTest, AnEntryStandsForItsOwnDevice) {
    open({{"Speakers", true, false},
          {"USB headset", true, false},
          {"Broken card", false, false},
          {"HDMI", true, false}});
    select(2);
    EXPECT_EQ(state.soundDevice, 3);
    select(1);
    EXPECT_EQ(state.soundDevice, 1);
    select(0);
    EXPECT_EQ(state.soundDevice, 0);
    EXPECT_FALSE(view.ended);
}

TEST_F(DeviceDialogTest, WhenTheDefaultFailsTheFirstWorkingDeviceIsChosen) {
    // A leftover choice of 5 must not survive opening: entry 0 is selected and stands for device
    // 1, the first that opens.
    state.soundDevice = 5;
    open({{"Default", false, false}, {"Headphones", true, false}});
    EXPECT_EQ(entries(), (std::vector<std::string>{"Headphones"}));
    EXPECT_EQ(view.selectedListEntry(DEVICE_LIST), 0);
    EXPECT_EQ(state.soundDevice, 1);
}

TEST_F(DeviceDialogTest, NoDeviceLeavesAnEmptyListThatOkCloses) {
    // Both values start out nonzero to show that opening the dialog resets them, even with no
    // device to choose.
    state.soundDevice = 2;
    state.lowQuality = 1;
    open({});
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(state.soundDevice, 0);
    EXPECT_EQ(state.lowQuality, 0);
    // A click in the empty list changes nothing.
    send(DEVICE_LIST, LIST_SELECTION_CHANGED);
    EXPECT_EQ(state.soundDevice, 0);

    EXPECT_TRUE(send(DIALOG_OK));
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(view.endResult, 0);
}

TEST_F(DeviceDialogTest, LowQualityIsReadFromTheBoxOnEveryClick) {
    open({{"Speakers", true, false}});
    // The box is changed in the view before the message goes out. The dialog copies that state and
    // does not toggle its own, so the two cannot drift apart.
    view.checks[LOW_QUALITY_BOX] = true;
    send(LOW_QUALITY_BOX);
    EXPECT_EQ(state.lowQuality, 1);
    view.checks[LOW_QUALITY_BOX] = false;
    send(LOW_QUALITY_BOX);
    EXPECT_EQ(state.lowQuality, 0);
    EXPECT_FALSE(view.ended);
}

TEST_F(DeviceDialogTest, OnlyOkOrADoubleClickCloses) {
    open({{"Speakers", true, false}, {"Headphones", true, false}});
    // Escape, the close command, other ids and other list notifications leave it open.
    for (const unsigned long wParam :
         {command(DIALOG_CANCEL), command(4711), command(DEVICE_LIST, 3), command(0)}) {
        dialog.handle(view, DIALOG_COMMAND, wParam);
    }
    // A message that is neither init nor command is reported as not handled.
    EXPECT_FALSE(dialog.handle(view, 0x0200, 0));
    EXPECT_FALSE(view.ended);
    EXPECT_EQ(state.soundDevice, 0);

    // A double-click selects its entry and closes.
    view.selectListEntry(DEVICE_LIST, 1);
    // No selection change is sent first, so the double-click itself has to store the choice before
    // closing.
    send(DEVICE_LIST, LIST_DOUBLE_CLICKED);
    EXPECT_EQ(state.soundDevice, 1);
    EXPECT_TRUE(view.ended);
    EXPECT_EQ(view.endResult, 0);
}

TEST_F(DeviceDialogTest, LongDescriptionsAreCutWithTheSuffixKept) {
    // "é" is two bytes; 93 of them cannot be cut at byte 93 without splitting one.
    std::string accents;
    for (int i = 0; i < 50; ++i) {
        accents += "\xC3\xA9";
    }
    // Entries hold at most 99 bytes. The suffix " [EAX]" takes 6, leaving 93 for the name; the
    // accented name is cut to 92, which is 46 whole characters. The third device has no reverb, by
    // default, and may use all 99.
    open({{std::string(150, 'a'), true, true}, {accents, true, true}, {std::string(120, 'b')}});
    ASSERT_EQ(entries().size(), 3u);
    EXPECT_EQ(entries()[0], std::string(93, 'a') + " [EAX]");
    EXPECT_EQ(entries()[1], accents.substr(0, 92) + " [EAX]");
    EXPECT_EQ(entries()[2], std::string(99, 'b'));
}

// Runs the same probe on the real audio layer. The BASS_Init at the end would fail if the probe
// had left the device open.
TEST(DeviceDialogOnOpenAl, ListsTheLoopbackDeviceWithReverb) {
    OpenAlAudio audio(AudioOutput::Loopback);
    SoundState state;
    DeviceDialog dialog(audio, state);
    FakeDialogView view;
    dialog.handle(view, DIALOG_INIT, 0);
    EXPECT_EQ(view.lists[DEVICE_LIST], (std::vector<std::string>{"Loopback [EAX]"}));
    // The probe closed the device again.
    EXPECT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
}

TEST(DeviceDialogTemplate, HasItsCaptionAndThreeControls) {
    const DialogTemplate& dialog = deviceDialogTemplate();
    EXPECT_EQ(dialog.name, "DEVICE");
    EXPECT_EQ(dialog.caption, "BASS output device selector");
    EXPECT_EQ(dialog.width, 170);
    EXPECT_EQ(dialog.height, 60);
    EXPECT_FALSE(dialog.systemMenu);
    ASSERT_EQ(dialog.controls.size(), 3u);
    EXPECT_EQ(dialog.controls[0].kind, ControlKind::ListBox);
    // Ids are written out as numbers and the controls are checked by index, so renumbering or
    // reordering them fails here.
    EXPECT_EQ(dialog.controls[0].id, 2001);
    EXPECT_EQ(dialog.controls[1].kind, ControlKind::CheckBox);
    EXPECT_EQ(dialog.controls[1].id, 2002);
    EXPECT_EQ(dialog.controls[1].text, "low quality");
    EXPECT_EQ(dialog.controls[2].kind, ControlKind::DefaultButton);
    EXPECT_EQ(dialog.controls[2].id, 1);
    EXPECT_EQ(dialog.controls[2].text, "OK");
}

} // namespace
