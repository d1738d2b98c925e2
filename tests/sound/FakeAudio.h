// An audio layer with devices made to order, for what a real system cannot be made to show: a
// device that fails to open between two that work, no devices at all, another library version.
#pragma once

#include "platform/audio/Audio.h"

#include <string>
#include <vector>

// Stands in for the audio layer with a list of devices whose description, ability to open and
// reverb the test decides. The index in that list is the device number, and openDevice is the one
// piece of state that the opening, closing and device-wide calls share: most of them simply report
// whether a device is open. Samples and channels are not simulated, so loading and playing return
// failure.
struct FakeDevice {
    std::string description;
    bool opens = true;
    bool reverb = false;
};

class FakeAudio : public Audio {
public:
    std::vector<FakeDevice> devices;
    unsigned version = AUDIO_VERSION;
    // The device now open, −1 for none.
    int openDevice = -1;
    int initCount = 0;
    std::vector<unsigned> initFrequencies;

    // Works without opening anything, so a device that will not open can still be described. Past
    // the end it returns false, which is how a caller finds the end of the list.
    bool BASS_GetDeviceDescription(int device, std::string& description) override {
        if (device < 0 || device >= static_cast<int>(devices.size())) {
            return false;
        }
        description = devices[device].description;
        return true;
    }
    bool BASS_Init(int device, unsigned frequency, unsigned) override {
        // Counted and recorded before any check, so refused attempts show up in the tests too.
        ++initCount;
        initFrequencies.push_back(frequency);
        // A second open without BASS_Free in between is refused, so a caller that forgets to close
        // one probe sees the next one fail.
        if (openDevice >= 0 || device < 0 || device >= static_cast<int>(devices.size()) ||
            !devices[device].opens) {
            return false;
        }
        openDevice = device;
        return true;
    }
    bool BASS_Free() override {
        const bool wasOpen = openDevice >= 0;
        openDevice = -1;
        return wasOpen;
    }
    bool BASS_Start() override { return openDevice >= 0; }
    bool BASS_Stop() override { return openDevice >= 0; }
    unsigned BASS_GetVersion() override { return version; }
    bool BASS_GetEAXParameters(int*, float*, float*, float*) override {
        // Only the return value answers; the pointers are never written, so callers may pass null.
        return openDevice >= 0 && devices[openDevice].reverb;
    }
    bool BASS_SetEAXParameters(int, float, float, float) override { return openDevice >= 0; }
    bool BASS_Set3DFactors(float, float, float) override { return openDevice >= 0; }
    bool BASS_Set3DPosition(const Vector*, const Vector*, const Vector*, const Vector*) override {
        return openDevice >= 0;
    }
    bool BASS_Apply3D() override { return openDevice >= 0; }
    unsigned BASS_SampleLoad(bool, const void*, unsigned, unsigned, unsigned, unsigned) override {
        return 0;
    }
    bool BASS_SampleGetInfo(unsigned, SampleInfo&) override { return false; }
    bool BASS_SampleSetInfo(unsigned, const SampleInfo&) override { return false; }
    unsigned BASS_SamplePlay3D(unsigned, const Vector*, const Vector*, const Vector*) override {
        return 0;
    }
    int BASS_ChannelIsActive(unsigned) override { return AUDIO_CHANNEL_STOPPED; }
    bool BASS_ChannelSet3DPosition(unsigned, const Vector*, const Vector*, const Vector*) override {
        return false;
    }
    // Reports no error even after a call that returned false, so error codes are tested on the
    // loopback device instead.
    int BASS_ErrorGetCode() override { return AUDIO_OK; }
};
