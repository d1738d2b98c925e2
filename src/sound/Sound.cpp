/*
 * Opens the output device, loads the gunshot and plays it as positioned 3D sound. The steps meet
 * in SoundState: loadSample files a record under the next key, createChannel copies that record's
 * sample handle into a channel, and playChannel stores there the playback handle that
 * updateChannel later moves. initSound has to run before loadSounds, because BASS loads samples
 * only once a device is open. Positions and velocities set through BASS take effect at the next
 * BASS_Apply3D.
 */
#include "sound/Sound.h"

#include "files/LookedFor.h"
#include "objects/Object.h"
#include "platform/MessageBox.h"
#include "platform/audio/Audio.h"

#include <cstdio>

namespace {

constexpr unsigned OUTPUT_FREQUENCY = 44100;
constexpr unsigned LOW_QUALITY_FREQUENCY = 22050;

// The gunshot: a 3D sample on at most ten playbacks; an eleventh shot takes over the playback
// farthest from the listener instead of failing.
constexpr char GUNSHOT_FILE[] = "gunshot.wav";
constexpr int GUNSHOT_PLAYBACKS = 10;
constexpr unsigned GUNSHOT_FLAGS =
    AUDIO_SAMPLE_3D | AUDIO_SAMPLE_VOICE_MANAGED | AUDIO_SAMPLE_OVER_DISTANCE;
constexpr int GUNSHOT_VOLUME = 100;
constexpr float GUNSHOT_MIN_DISTANCE = 10.0f;
constexpr float GUNSHOT_MAX_DISTANCE = 1000.0f;

// "Leave as it is" for the reverb's environment, decay and damping.
constexpr int UNCHANGED = -1;

} // namespace

// The key alone decides, so records with the same key compare alike whatever else they hold.
int SoundSample::compare(const SoundSample& other) const {
    return compareKeys(key, other.key);
}

int SoundChannel::compare(const SoundChannel& other) const {
    return compareKeys(key, other.key);
}

void initSound(Audio& audio, const SoundState& state, MessageBoxes& messages) {
    // Neither a wrong version nor a failed BASS_Init returns early: the message is shown and the
    // remaining calls are still made.
    if (audio.BASS_GetVersion() != AUDIO_VERSION) {
        messages.show("BASS version 1.4 was not loaded", "Incorrect BASS.DLL", MessageIcon::None);
    }
    const unsigned frequency = state.lowQuality ? LOW_QUALITY_FREQUENCY : OUTPUT_FREQUENCY;
    if (!audio.BASS_Init(state.soundDevice, frequency, AUDIO_DEVICE_3D)) {
        messages.show("Could not initialize output device", "Error", MessageIcon::None);
    }
    audio.BASS_Set3DFactors(1.0f, 1.0f, 1.0f);
    // No reverb: the level's rooms are heard dry.
    audio.BASS_SetEAXParameters(UNCHANGED, 0.0f, UNCHANGED, UNCHANGED);
    audio.BASS_Start();
}

void loadSounds(Audio& audio, SoundState& state, MessageBoxes& messages) {
    auto gunshot = std::make_unique<SoundSample>();
    std::snprintf(gunshot->fileName, sizeof gunshot->fileName, "%s", GUNSHOT_FILE);
    gunshot->maxPlaybacks = GUNSHOT_PLAYBACKS;
    gunshot->sampleFlags = GUNSHOT_FLAGS;
    gunshot->volume = GUNSHOT_VOLUME;
    gunshot->minDistance = GUNSHOT_MIN_DISTANCE;
    gunshot->maxDistance = GUNSHOT_MAX_DISTANCE;
    loadSample(audio, state, std::move(gunshot), messages);
    // The literal 1 is the gunshot's key only when it is the first sample loaded, taking
    // sampleCount from 0 to 1. If that load failed, no channel is created, and later updates and
    // plays of it return at their null check.
    createChannel(state, 1);
}

bool loadSample(Audio& audio, SoundState& state, std::unique_ptr<SoundSample> sample,
                MessageBoxes& messages) {
    sample->handle =
        audio.BASS_SampleLoad(false, sample->fileName, 0, 0,
                              static_cast<unsigned>(sample->maxPlaybacks), sample->sampleFlags);
    if (sample->handle == 0) {
        // Returning here destroys the record, and sampleCount has not moved, so a failed load uses
        // up no key.
        messages.show("Could not load sound sample" + lookedFor(sample->fileName), "Error",
                      MessageIcon::Error);
        return false;
    }
    SampleInfo info;
    // Read first, so that the fields not set below go back with the values BASS gave them.
    audio.BASS_SampleGetInfo(sample->handle, info);
    info.volume = sample->volume;
    info.minDistance = sample->minDistance;
    info.maxDistance = sample->maxDistance;
    audio.BASS_SampleSetInfo(sample->handle, info);
    state.sampleCount += 1;
    sample->key = state.sampleCount;
    // The pointer leaves the unique_ptr here, so sample is null from this point on.
    state.samples.insert(sample.release());
    return true;
}

void createChannel(SoundState& state, int sampleKey) {
    const SoundSample* sample = state.samples.find(sampleKey);
    if (sample == nullptr) {
        return;
    }
    auto* channel = new SoundChannel;
    channel->sample = sample->handle;
    state.channelCount += 1;
    channel->key = state.channelCount;
    state.soundChannels.insert(channel);
}

void updateListener(Audio& audio, const Camera& camera, const Camera& previousCamera) {
    const Vector position = camera.position;
    // Units per frame: the listener's velocity only steers the Doppler shift.
    const Vector velocity = camera.position - previousCamera.position;
    const Vector front = camera.zAxis() * -1.0f;
    const Vector top = camera.yAxis();
    audio.BASS_Set3DPosition(&position, &velocity, &front, &top);
    audio.BASS_Apply3D();
}

void updateChannel(Audio& audio, SoundState& state, int key, const Vector* position, const Vector*,
                   const Vector* velocity) {
    SoundChannel* channel = state.soundChannels.find(key);
    if (channel == nullptr) {
        return;
    }
    // Stored even while nothing plays, because playChannel starts the next shot from these values.
    if (position != nullptr) {
        channel->position = *position;
    }
    if (velocity != nullptr) {
        channel->velocity = *velocity;
    }
    // Before the first play the handle is 0, which BASS reports as stopped.
    if (audio.BASS_ChannelIsActive(channel->channel) != AUDIO_CHANNEL_STOPPED) {
        audio.BASS_ChannelSet3DPosition(channel->channel, &channel->position, nullptr,
                                        &channel->velocity);
    }
    audio.BASS_Apply3D();
}

void playChannel(Audio& audio, SoundState& state, int key, MessageBoxes& messages) {
    SoundChannel* channel = state.soundChannels.find(key);
    if (channel == nullptr) {
        return;
    }
    // The new handle replaces the previous one, so an earlier shot still ringing is no longer
    // moved by updateChannel.
    channel->channel =
        audio.BASS_SamplePlay3D(channel->sample, &channel->position, nullptr, &channel->velocity);
    // Read straight after the play, since BASS keeps only the latest call's code.
    const int code = audio.BASS_ErrorGetCode();
    if (code != AUDIO_OK) {
        char text[256];
        std::snprintf(text, sizeof text, "BASS error code No. %d", code);
        messages.show(text, "Error", MessageIcon::Error);
    }
}
