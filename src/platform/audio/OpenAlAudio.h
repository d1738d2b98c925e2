// The audio layer on OpenAL Soft. Device 0 is OpenAL's default output and the further devices
// are the others it lists; reverb comes from OpenAL's effects extension (EFX) where the device
// has it. A loopback instance has one device, "Loopback", whose mix is rendered into memory on
// request instead of being played: tests listen to it, and it needs no sound card.
#pragma once

#include "platform/audio/Audio.h"

#include <memory>

enum class AudioOutput {
    Devices,
    Loopback,
};

class OpenAlAudio final : public Audio {
public:
    explicit OpenAlAudio(AudioOutput output = AudioOutput::Devices);
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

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

    // Loopback output only: mixes the next frameCount frames into stereo as interleaved
    // (left, right) floats in −1 … 1; silence that does not advance the mix while the output is
    // stopped. False when no loopback device is open.
    bool renderLoopback(float* stereo, int frameCount);

private:
    struct State;
    std::unique_ptr<State> state;
};
