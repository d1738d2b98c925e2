// The engine's one sound: a gunshot, loaded as a 3D sample and played at the shooter. A sound
// channel record follows a position (the camera's, every frame) so that a shot still ringing
// moves with it. Failures are shown to the user and never stop the program: without a device or
// without the sample, the frames and the shots are simply silent.
#pragma once

#include "containers/LinkedList.h"
#include "math/Vector.h"

#include <memory>

class Audio;
class MessageBoxes;
struct Camera;

// Key of the gunshot's channel in soundChannels.
inline constexpr int GUNSHOT_CHANNEL = 1;

struct SoundSample {
    int key = 0;
    unsigned handle = 0;
    // Relative to the working directory.
    char fileName[32] = {};
    int maxPlaybacks = 0;
    unsigned sampleFlags = 0;
    int volume = 0;
    float minDistance = 0.0f;
    float maxDistance = 0.0f;

    int compare(const SoundSample& other) const;
};

struct SoundChannel {
    int key = 0;
    // Handle of the last play, 0 before the first.
    unsigned channel = 0;
    // Handle of the sample the channel plays.
    unsigned sample = 0;
    Vector position;
    Vector velocity;

    int compare(const SoundChannel& other) const;
};

struct SoundState {
    // Output device chosen in the device dialog.
    int soundDevice = 0;
    // 1 when "low quality" was ticked: the output mixes at 22050 Hz instead of 44100 Hz.
    int lowQuality = 0;
    // Keys 1 … sampleCount.
    LinkedList<SoundSample> samples;
    int sampleCount = 0;
    // Keys 1 … channelCount.
    LinkedList<SoundChannel> soundChannels;
    int channelCount = 0;
};

// Opens the chosen output device with 3D sound and starts it.
void initSound(Audio& audio, const SoundState& state, MessageBoxes& messages);
// The gunshot sample, "gunshot.wav", and its channel GUNSHOT_CHANNEL.
void loadSounds(Audio& audio, SoundState& state, MessageBoxes& messages);
// Loads the sample's file and keeps the record in state.samples under the next key; on failure
// the user is told and the record is dropped. Returns whether it was kept.
bool loadSample(Audio& audio, SoundState& state, std::unique_ptr<SoundSample> sample,
                MessageBoxes& messages);
// A channel for the sample with that key; none when there is no such sample.
void createChannel(SoundState& state, int sampleKey);
// The listener takes the camera's place and direction; its velocity is how far the camera moved
// since previousCamera, the copy taken at the start of the frame.
void updateListener(Audio& audio, const Camera& camera, const Camera& previousCamera);
// Moves a channel, and its playback if one is running. Null leaves a value as it is; the
// orientation is accepted for callers that have one and not used (the sound has no direction).
void updateChannel(Audio& audio, SoundState& state, int key, const Vector* position,
                   const Vector* orientation, const Vector* velocity);
// Plays the channel's sample at the channel's position; a failed play is shown every time.
void playChannel(Audio& audio, SoundState& state, int key, MessageBoxes& messages);
