// Procedure of the "DEVICE" dialog, shown before start-up: lists every output device that opens,
// marks those with reverb " [EAX]", and stores the chosen device and "low quality" in the
// SoundState as the user clicks. Only OK or a double-click on an entry closes it.
#pragma once

#include "platform/Dialog.h"

#include <vector>

class Audio;
struct SoundState;

class DeviceDialog : public DialogProcedure {
public:
    DeviceDialog(Audio& audio, SoundState& state) : audio(audio), state(state) {}

    bool handle(DialogView& view, unsigned message, unsigned long wParam) override;

private:
    void listDevices(DialogView& view);
    void storeSelection(const DialogView& view);

    Audio& audio;
    SoundState& state;
    // The device number of each list entry: a device that fails its probe is left out of the
    // list, so an entry's position is not its device number.
    std::vector<int> entryDevices;
};
