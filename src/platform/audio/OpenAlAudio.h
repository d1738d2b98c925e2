// The audio layer on OpenAL Soft. Device 0 is OpenAL's default output and the further devices
// are the others it lists; reverb comes from OpenAL's effects extension (EFX) where the device
// has it. A loopback instance has one device, "Loopback", whose mix is rendered into memory on
// request instead of being played: tests listen to it, and it needs no sound card.
#pragma once

#include "platform/audio/AudioLayer.h"

enum class AudioOutput {
    Devices,
    Loopback,
};

class OpenAlAudio final : public AudioLayer {
public:
    explicit OpenAlAudio(AudioOutput output = AudioOutput::Devices);

    // Loopback output only: mixes the next frameCount frames into stereo as interleaved
    // (left, right) floats in −1 … 1; silence that does not advance the mix while the output is
    // stopped. False when no loopback device is open.
    bool renderLoopback(float* stereo, int frameCount);
};
