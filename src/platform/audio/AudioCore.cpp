/*
 * Checks the parameters of audio calls against the layer's limits and copies settings in or out.
 * No function here keeps state or records an error: each works on its arguments alone, and
 * setSampleInfo, for one, turns the verdict into an error code. Where several checks fail, the
 * first decides the code.
 */
#include "platform/audio/AudioCore.h"

int initError(bool open, int device, std::size_t deviceCount, unsigned frequency) {
    if (open) {
        return AUDIO_ERROR_ALREADY;
    }
    if (device < 0 || static_cast<std::size_t>(device) >= deviceCount) {
        return AUDIO_ERROR_DEVICE;
    }
    if (frequency < MIN_OUTPUT_FREQUENCY || frequency > MAX_OUTPUT_FREQUENCY) {
        return AUDIO_ERROR_FREQUENCY;
    }
    return AUDIO_OK;
}

void reportReverb(int environment, float mix, float decay, float damping, int* environmentOut,
                  float* mixOut, float* decayOut, float* dampingOut) {
    if (environmentOut != nullptr) {
        *environmentOut = environment;
    }
    if (mixOut != nullptr) {
        *mixOut = mix;
    }
    if (decayOut != nullptr) {
        *decayOut = decay;
    }
    if (dampingOut != nullptr) {
        *dampingOut = damping;
    }
}

bool validReverb(int environment, int environmentCount, float mix, float decay, float damping) {
    // Negative values pass, since they mean "keep this setting": a decay of −1 is accepted, 0.05
    // is refused.
    return !(environment >= environmentCount || mix > 1.0f || decay > MAX_DECAY ||
             (decay >= 0.0f && decay < MIN_DECAY) || damping > MAX_DAMPING);
}

bool validFactors(float distance, float rolloff, float doppler) {
    return !(distance == 0.0f || rolloff > MAX_FACTOR || doppler > MAX_FACTOR);
}

int sampleLoadError(bool threeD, bool fromMemory, const void* file, unsigned length,
                    unsigned maxPlaybacks, unsigned flags) {
    if ((flags & AUDIO_SAMPLE_3D) != 0 && !threeD) {
        return AUDIO_ERROR_NO_3D;
    }
    // Length 0 means the rest of a file, but a memory block has no end of its own to read to.
    if (file == nullptr || maxPlaybacks < 1 || maxPlaybacks > MAX_PLAYBACKS ||
        (fromMemory && length == 0)) {
        return AUDIO_ERROR_ILLEGAL_PARAMETER;
    }
    return AUDIO_OK;
}

bool updateSampleInfo(SampleInfo& kept, const SampleInfo& info) {
    // The negated comparisons also refuse NaN distances.
    if (info.volume < 0 || info.volume > 100 || !(info.minDistance > 0.0f) ||
        !(info.maxDistance >= info.minDistance) || info.frequency < MIN_PLAYBACK_FREQUENCY ||
        info.frequency > MAX_PLAYBACK_FREQUENCY) {
        return false;
    }
    // The settings are the defaults of later plays; the playbacks already running keep theirs.
    const unsigned changeable = AUDIO_SAMPLE_LOOP | AUDIO_SAMPLE_OVER_MASK;
    kept.frequency = info.frequency;
    kept.volume = info.volume;
    // Kept flags 0xC with new flags 0x10000 give 0x10008: looping goes, the takeover mode changes,
    // AUDIO_SAMPLE_3D stays.
    kept.flags = (kept.flags & ~changeable) | (info.flags & changeable);
    kept.minDistance = info.minDistance;
    kept.maxDistance = info.maxDistance;
    return true;
}
