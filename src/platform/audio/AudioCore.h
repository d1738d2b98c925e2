// What every implementation of the audio layer keeps alike, whatever sound system it talks to:
// the last call's error and the handle counters, the limits of the calls' parameters, the table
// of loaded samples and their playbacks with the handle lookups, the checks and updates of a
// sample's settings, and the choice of the playback a new play goes to when all are busy.
//
// A sample record has `unsigned handle`, `SampleInfo info` and `std::vector<Voice> voices`; a
// voice record has `unsigned handle`, `unsigned long long started` (the play counter when its
// play began) and `Vector position`, `Vector velocity` and `bool changed`.
#pragma once

#include "platform/audio/Audio.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr unsigned MIN_OUTPUT_FREQUENCY = 8000;
inline constexpr unsigned MAX_OUTPUT_FREQUENCY = 192000;
inline constexpr unsigned MIN_PLAYBACK_FREQUENCY = 100;
inline constexpr unsigned MAX_PLAYBACK_FREQUENCY = 192000;
inline constexpr unsigned MAX_PLAYBACKS = 65535;
inline constexpr float MAX_FACTOR = 10.0f;
inline constexpr float MIN_DECAY = 0.1f;
inline constexpr float MAX_DECAY = 20.0f;
inline constexpr float MAX_DAMPING = 2.0f;

// What an implementation's state starts from: the code BASS_ErrorGetCode returns, set by every
// call, and the counters of handles and plays, which go on across BASS_Free and BASS_Init.
struct AudioCore {
    int error = AUDIO_OK;
    // Samples and channels share one series, so that no handle stands for both.
    unsigned nextHandle = 1;
    unsigned long long plays = 0;

    bool ok() {
        error = AUDIO_OK;
        return true;
    }

    bool fail(int code) {
        error = code;
        return false;
    }

    // A play has started on the voice: its new channel handle.
    template <typename Voice> unsigned played(Voice& voice) {
        voice.handle = nextHandle++;
        voice.started = ++plays;
        ok();
        return voice.handle;
    }
};

// BASS_Init's checks before a device is opened: AUDIO_OK or the error.
int initError(bool open, int device, std::size_t deviceCount, unsigned frequency);
// BASS_SetEAXParameters' range checks on an environment list of environmentCount entries.
bool validReverb(int environment, int environmentCount, float mix, float decay, float damping);
// BASS_Set3DFactors' range checks.
bool validFactors(float distance, float rolloff, float doppler);
// BASS_SampleLoad's checks before the file is read: AUDIO_OK or the error.
int sampleLoadError(bool threeD, bool fromMemory, const void* file, unsigned length,
                    unsigned maxPlaybacks, unsigned flags);
// BASS_SampleSetInfo on the sample's kept settings: false (and nothing changed) when a setting
// is out of range.
bool updateSampleInfo(SampleInfo& kept, const SampleInfo& info);

// BASS_GetDeviceDescription on a list of devices that each have a description.
template <typename Device>
bool describeDevice(AudioCore& core, const std::vector<Device>& devices, int device,
                    std::string& description) {
    if (device < 0 || static_cast<std::size_t>(device) >= devices.size()) {
        return core.fail(AUDIO_ERROR_DEVICE);
    }
    description = devices[static_cast<std::size_t>(device)].description;
    return core.ok();
}

// BASS_GetEAXParameters' answer: each non-null pointer receives its setting.
void reportReverb(int environment, float mix, float decay, float damping, int* environmentOut,
                  float* mixOut, float* decayOut, float* dampingOut);

template <typename Sample> Sample* findSample(std::vector<Sample>& samples, unsigned handle) {
    for (Sample& sample : samples) {
        if (sample.handle == handle) {
            return &sample;
        }
    }
    return nullptr;
}

// The playback now playing the channel, or null (always for channel 0).
template <typename Sample>
auto findVoice(std::vector<Sample>& samples, unsigned channel) -> decltype(&samples[0].voices[0]) {
    if (channel == 0) {
        return nullptr;
    }
    // Not const: the voice handed back is changed by the caller.
    // cppcheck-suppress constVariable
    for (Sample& sample : samples) {
        for (auto& voice : sample.voices) {
            if (voice.handle == channel) {
                return &voice;
            }
        }
    }
    return nullptr;
}

// The sample a BASS_SamplePlay3D goes to, or null with the error set.
template <typename Sample>
Sample* sampleToPlay(AudioCore& errors, std::vector<Sample>& samples, unsigned sample,
                     bool threeD) {
    Sample* loaded = findSample(samples, sample);
    if (loaded == nullptr) {
        errors.fail(AUDIO_ERROR_HANDLE);
        return nullptr;
    }
    if (!threeD || (loaded->info.flags & AUDIO_SAMPLE_3D) == 0) {
        errors.fail(AUDIO_ERROR_NO_3D);
        return nullptr;
    }
    return loaded;
}

// Once every playback of a sample is busy and all it may have exist: the one its
// AUDIO_SAMPLE_OVER_ flag takes over (the farthest from the listener, or the one that has played
// longest), or null when it takes none over.
template <typename Voice>
Voice* voiceToTakeOver(std::vector<Voice>& voices, unsigned flags, const Vector& listener) {
    const unsigned mode = flags & AUDIO_SAMPLE_OVER_MASK;
    if (mode == 0 || voices.empty()) {
        return nullptr;
    }
    Voice* chosen = &voices.front();
    for (Voice& voice : voices) {
        if (mode == AUDIO_SAMPLE_OVER_DISTANCE) {
            if (magnitude(voice.position - listener) > magnitude(chosen->position - listener)) {
                chosen = &voice;
            }
        } else if (voice.started < chosen->started) {
            chosen = &voice;
        }
    }
    return chosen;
}

template <typename Sample>
bool getSampleInfo(AudioCore& errors, std::vector<Sample>& samples, unsigned sample,
                   SampleInfo& info) {
    const Sample* loaded = findSample(samples, sample);
    if (loaded == nullptr) {
        return errors.fail(AUDIO_ERROR_HANDLE);
    }
    info = loaded->info;
    return errors.ok();
}

template <typename Sample>
bool setSampleInfo(AudioCore& errors, std::vector<Sample>& samples, unsigned sample,
                   const SampleInfo& info) {
    Sample* loaded = findSample(samples, sample);
    if (loaded == nullptr) {
        return errors.fail(AUDIO_ERROR_HANDLE);
    }
    return updateSampleInfo(loaded->info, info) ? errors.ok()
                                                : errors.fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
}

// BASS_ChannelSet3DPosition: the new place waits for BASS_Apply3D.
template <typename Sample>
bool setChannelPosition(AudioCore& errors, std::vector<Sample>& samples, unsigned channel,
                        const Vector* position, const Vector* velocity) {
    auto* voice = findVoice(samples, channel);
    if (voice == nullptr) {
        return errors.fail(AUDIO_ERROR_HANDLE);
    }
    if (position != nullptr) {
        voice->position = *position;
    }
    if (velocity != nullptr) {
        voice->velocity = *velocity;
    }
    voice->changed = true;
    return errors.ok();
}

// BASS_ChannelIsActive, with the implementation's own test of a playback that is playing.
template <typename Sample, typename Playing>
int channelActivity(AudioCore& errors, std::vector<Sample>& samples, unsigned channel,
                    Playing playing) {
    const auto* voice = findVoice(samples, channel);
    if (voice == nullptr) {
        errors.fail(AUDIO_ERROR_HANDLE);
        return AUDIO_CHANNEL_STOPPED;
    }
    errors.ok();
    return playing(*voice) ? AUDIO_CHANNEL_PLAYING : AUDIO_CHANNEL_STOPPED;
}
