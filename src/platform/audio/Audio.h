// The engine's audio layer: one output device at a time, 3D samples that each play on a fixed
// number of playbacks, one listener, and the code of the last call's error. The calls keep the
// names the sound code has always used, so that code reads as before whatever plays the sound
// underneath; platform/audio/OpenAlAudio.h is the implementation on OpenAL Soft.
//
// Every call sets the code that BASS_ErrorGetCode returns: AUDIO_OK when it succeeds.
// 3D settings (listener, channel positions, factors) are collected and take effect together at
// BASS_Apply3D; a play starts at the position it is given at once.
#pragma once

#include "math/Vector.h"

#include <string>

// The version BASS_GetVersion reports: 1.4 (major in the low word, minor in the high word).
inline constexpr unsigned AUDIO_VERSION = 0x40001;

// BASS_Init flags. AUDIO_DEVICE_3D gives the device 3D output; other bits have no effect here.
inline constexpr unsigned AUDIO_DEVICE_3D = 0x4;

// BASS_SampleLoad flags.
inline constexpr unsigned AUDIO_SAMPLE_LOOP = 0x4;
// Positioned in 3D: required by BASS_SamplePlay3D.
inline constexpr unsigned AUDIO_SAMPLE_3D = 0x8;
// Playbacks are managed by the layer (always so here; the bit is accepted).
inline constexpr unsigned AUDIO_SAMPLE_VOICE_MANAGED = 0x40;
// What a play does when all of the sample's playbacks are busy. Without any of these it fails
// with AUDIO_ERROR_NO_CHANNEL.
inline constexpr unsigned AUDIO_SAMPLE_OVER_MASK = 0x30000;
// Take over the quietest playback; all playbacks of a sample share one volume, so the oldest.
inline constexpr unsigned AUDIO_SAMPLE_OVER_VOLUME = 0x10000;
// Take over the playback that has played longest.
inline constexpr unsigned AUDIO_SAMPLE_OVER_POSITION = 0x20000;
// Take over the playback farthest from the listener.
inline constexpr unsigned AUDIO_SAMPLE_OVER_DISTANCE = 0x30000;

// BASS_ChannelIsActive results.
inline constexpr int AUDIO_CHANNEL_STOPPED = 0;
inline constexpr int AUDIO_CHANNEL_PLAYING = 1;

// Error codes; the numbers are the ones the engine's error message shows.
inline constexpr int AUDIO_OK = 0;
inline constexpr int AUDIO_ERROR_MEMORY = 1;
inline constexpr int AUDIO_ERROR_FILE_OPEN = 2;
inline constexpr int AUDIO_ERROR_DRIVER = 3;
inline constexpr int AUDIO_ERROR_HANDLE = 5;
// The file holds sound data in a form this layer does not play (compressed, 24-bit, 6 channels).
inline constexpr int AUDIO_ERROR_FORMAT = 6;
inline constexpr int AUDIO_ERROR_INIT = 8;
inline constexpr int AUDIO_ERROR_ALREADY = 14;
inline constexpr int AUDIO_ERROR_NO_CHANNEL = 18;
inline constexpr int AUDIO_ERROR_ILLEGAL_PARAMETER = 20;
inline constexpr int AUDIO_ERROR_NO_3D = 21;
// The device has no reverb (the environment effects).
inline constexpr int AUDIO_ERROR_NO_EAX = 22;
inline constexpr int AUDIO_ERROR_DEVICE = 23;
inline constexpr int AUDIO_ERROR_FREQUENCY = 25;
// The file is not a well-formed WAV file (truncated, chunk sizes past its end, no data).
inline constexpr int AUDIO_ERROR_FILE_FORM = 41;
// The sound system refused a request for a reason of its own.
inline constexpr int AUDIO_ERROR_UNKNOWN = -1;

// A sample's settings, read and written with BASS_SampleGetInfo and BASS_SampleSetInfo.
struct SampleInfo {
    // Default playback rate in Hz (the file's own rate after loading).
    unsigned frequency = 0;
    // 0 (silent) … 100 (as recorded).
    int volume = 100;
    // The BASS_SampleLoad flags; AUDIO_SAMPLE_LOOP and the AUDIO_SAMPLE_OVER_ bits can be changed.
    unsigned flags = 0;
    // Bytes of sound data as held by the layer; read only.
    unsigned length = 0;
    // Most simultaneous playbacks; read only.
    int maxPlaybacks = 0;
    // Inverse-distance clamped model: full volume up to minDistance, then minDistance / distance
    // (with the roll-off factor 1), no quieter than at maxDistance.
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
};

class Audio {
public:
    virtual ~Audio() = default;

    // Output devices are numbered from 0, the system's default; false past the last one.
    virtual bool BASS_GetDeviceDescription(int device, std::string& description) = 0;
    // Opens a device mixing at the given rate. Output stays stopped until BASS_Start.
    virtual bool BASS_Init(int device, unsigned frequency, unsigned flags) = 0;
    // Stops everything and closes the device; samples and channels are gone.
    virtual bool BASS_Free() = 0;
    virtual bool BASS_Start() = 0;
    // Pauses the output; playbacks resume where they were at the next BASS_Start.
    virtual bool BASS_Stop() = 0;
    virtual unsigned BASS_GetVersion() = 0;

    // True when the device has reverb; each non-null pointer receives the current setting.
    virtual bool BASS_GetEAXParameters(int* environment, float* mix, float* decay,
                                       float* damping) = 0;
    // environment: 0 … 25 (generic, padded cell, room, bathroom, … psychotic); mix 0 … 1 (the
    // share of the reverb); decay in seconds 0.1 … 20; damping 0 … 2 (high-frequency decay
    // relative to the rest). A negative value leaves that setting as it is.
    virtual bool BASS_SetEAXParameters(int environment, float mix, float decay, float damping) = 0;

    // distance: metres per world unit; rolloff: how fast sounds fade past their minimum distance
    // (1 as in reality); doppler: strength of the pitch shift (1 as in reality). Negative values
    // leave the factor as it is.
    virtual bool BASS_Set3DFactors(float distance, float rolloff, float doppler) = 0;
    // The listener; null leaves a value as it is. Velocity in units per second, front and top
    // need not be unit length.
    virtual bool BASS_Set3DPosition(const Vector* position, const Vector* velocity,
                                    const Vector* front, const Vector* top) = 0;
    virtual bool BASS_Apply3D() = 0;

    // From a file (fromMemory false: file is a path, offset bytes into it, length 0 for the rest)
    // or from memory (file points at length bytes). Mono or stereo, 8- or 16-bit PCM WAV; stereo
    // is mixed down to mono. Returns the sample handle, 0 on failure.
    virtual unsigned BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset,
                                     unsigned length, unsigned maxPlaybacks, unsigned flags) = 0;
    virtual bool BASS_SampleGetInfo(unsigned sample, SampleInfo& info) = 0;
    virtual bool BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) = 0;
    // Plays a 3D sample on one of its playbacks; null position or velocity means zero. The
    // orientation is accepted and not used: sounds are heard alike in every direction. Returns
    // the channel handle, 0 on failure.
    virtual unsigned BASS_SamplePlay3D(unsigned sample, const Vector* position,
                                       const Vector* orientation, const Vector* velocity) = 0;
    // AUDIO_CHANNEL_PLAYING while the playback runs; AUDIO_CHANNEL_STOPPED once it has ended,
    // was taken over by a later play, or for 0.
    virtual int BASS_ChannelIsActive(unsigned channel) = 0;
    // Null leaves a value as it is; the orientation is not used.
    virtual bool BASS_ChannelSet3DPosition(unsigned channel, const Vector* position,
                                           const Vector* orientation, const Vector* velocity) = 0;

    virtual int BASS_ErrorGetCode() = 0;
};
