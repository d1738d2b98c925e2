// The audio layer on DirectSound 3D, the Windows program's. Device 0 is the system's primary
// sound driver and the further devices are the others DirectSound lists. A sample is one 3D
// sound buffer; its further playbacks are duplicates of that buffer sharing its sound data. The
// listener is the primary buffer's, and reverb is EAX's where the device's 3D buffers carry its
// property set.
//
// The engine's space is right-handed (x right, y up, z towards the viewer) and DirectSound's is
// left-handed: every position, velocity and direction is handed over with z negated, so that a
// sound on the listener's right is heard on the right, as on the other platforms.
#pragma once

#include "platform/audio/Audio.h"

#include <memory>

class DirectSoundAudio final : public Audio {
public:
    DirectSoundAudio();
    ~DirectSoundAudio() override;
    DirectSoundAudio(const DirectSoundAudio&) = delete;
    DirectSoundAudio& operator=(const DirectSoundAudio&) = delete;

    // The window (an HWND) the device is opened for, by the next BASS_Init. Until one is given the
    // desktop window stands in. Sounds are heard whichever window has the focus.
    void setWindow(void* window);

    bool BASS_GetDeviceDescription(int device, std::string& description) override;
    bool BASS_Init(int device, unsigned frequency, unsigned flags) override;
    bool BASS_Free() override;
    bool BASS_Start() override;
    bool BASS_Stop() override;
    unsigned BASS_GetVersion() override;
    bool BASS_GetEAXParameters(int* environment, float* mix, float* decay, float* damping) override;
    bool BASS_SetEAXParameters(int environment, float mix, float decay, float damping) override;
    bool BASS_Set3DFactors(float distance, float rolloff, float doppler) override;
    bool BASS_Set3DPosition(const Vector* position, const Vector* velocity, const Vector* front,
                            const Vector* top) override;
    bool BASS_Apply3D() override;
    unsigned BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset, unsigned length,
                             unsigned maxPlaybacks, unsigned flags) override;
    bool BASS_SampleGetInfo(unsigned sample, SampleInfo& info) override;
    bool BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) override;
    unsigned BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector* orientation,
                               const Vector* velocity) override;
    int BASS_ChannelIsActive(unsigned channel) override;
    bool BASS_ChannelSet3DPosition(unsigned channel, const Vector* position,
                                   const Vector* orientation, const Vector* velocity) override;
    int BASS_ErrorGetCode() override;

private:
    struct State;
    std::unique_ptr<State> state;
};
