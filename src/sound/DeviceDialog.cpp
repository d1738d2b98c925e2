#include "sound/DeviceDialog.h"

#include "platform/audio/Audio.h"
#include "resources/DeviceDialog.h"
#include "sound/Sound.h"

#include <string>

namespace {

// The probe opens each device as start-up will, with 3D output; the other two bits of the probe
// have no effect on this audio layer.
constexpr unsigned PROBE_FREQUENCY = 44100;
constexpr unsigned PROBE_FLAGS = 0x94;
constexpr char REVERB_SUFFIX[] = " [EAX]";
// An entry is at most this many characters; a longer description is cut so that the suffix
// still shows.
constexpr std::size_t MAX_ENTRY_LENGTH = 99;

// The first length bytes of text, shortened further so that no UTF-8 character is cut in two.
std::string cutAt(const std::string& text, std::size_t length) {
    if (text.size() <= length) {
        return text;
    }
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        --length;
    }
    return text.substr(0, length);
}

} // namespace

bool DeviceDialog::handle(DialogView& view, unsigned message, unsigned long wParam) {
    if (message == DIALOG_INIT) {
        listDevices(view);
        return true;
    }
    if (message != DIALOG_COMMAND) {
        return false;
    }
    const int id = static_cast<int>(wParam & 0xFFFF);
    const int notification = static_cast<int>((wParam >> 16) & 0xFFFF);
    switch (id) {
    case DIALOG_OK:
        view.endDialog(0);
        break;
    case DEVICE_LIST:
        if (notification == LIST_SELECTION_CHANGED) {
            storeSelection(view);
        } else if (notification == LIST_DOUBLE_CLICKED) {
            // The double-click's own selection counts even if no change was reported before it.
            storeSelection(view);
            view.endDialog(0);
        }
        break;
    case LOW_QUALITY_BOX:
        state.lowQuality = view.isChecked(LOW_QUALITY_BOX) ? 1 : 0;
        break;
    default:
        // Cancel (Escape) and everything else: the dialog stays until OK.
        break;
    }
    return true;
}

void DeviceDialog::listDevices(DialogView& view) {
    entryDevices.clear();
    std::string description;
    for (int device = 0; audio.BASS_GetDeviceDescription(device, description); ++device) {
        if (!audio.BASS_Init(device, PROBE_FREQUENCY, PROBE_FLAGS)) {
            continue;
        }
        const bool reverb = audio.BASS_GetEAXParameters(nullptr, nullptr, nullptr, nullptr);
        audio.BASS_Free();
        std::string entry;
        if (reverb) {
            entry =
                cutAt(description, MAX_ENTRY_LENGTH - (sizeof REVERB_SUFFIX - 1)) + REVERB_SUFFIX;
        } else {
            entry = cutAt(description, MAX_ENTRY_LENGTH);
        }
        view.addListEntry(DEVICE_LIST, entry);
        entryDevices.push_back(device);
    }
    state.lowQuality = 0;
    state.soundDevice = 0;
    if (!entryDevices.empty()) {
        view.selectListEntry(DEVICE_LIST, 0);
        state.soundDevice = entryDevices.front();
    }
}

void DeviceDialog::storeSelection(const DialogView& view) {
    const int entry = view.selectedListEntry(DEVICE_LIST);
    if (entry < 0 || static_cast<std::size_t>(entry) >= entryDevices.size()) {
        return;
    }
    state.soundDevice = entryDevices[static_cast<std::size_t>(entry)];
}
