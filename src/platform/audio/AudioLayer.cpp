// The audio layer's calls over a backend: the limits of their parameters, the error code and the
// handles, the device and output calls, reverb and the listener, samples and channels.
#include "platform/audio/AudioLayer.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// The limits themselves are allowed, because the checks refuse only what lies beyond them: 8000
// and 192000 both open an output. The output pair is checked by BASS_Init, the playback pair when
// a sample's settings are changed.
constexpr unsigned MIN_OUTPUT_FREQUENCY = 8000;
constexpr unsigned MAX_OUTPUT_FREQUENCY = 192000;
constexpr unsigned MIN_PLAYBACK_FREQUENCY = 100;
constexpr unsigned MAX_PLAYBACK_FREQUENCY = 192000;
constexpr unsigned MAX_PLAYBACKS = 65535;
constexpr float MAX_FACTOR = 10.0f;
constexpr float MIN_DECAY = 0.1f;
constexpr float MAX_DECAY = 20.0f;
constexpr float MAX_DAMPING = 2.0f;

// ---- The checks of the calls' parameters ----

int initError(bool open, int device, std::size_t deviceCount, unsigned frequency) {
    // The first check that fails gives the code, so a second BASS_Init with a bad device number as
    // well reports AUDIO_ERROR_ALREADY.
    if (open) {
        return AUDIO_ERROR_ALREADY;
    }
    // Devices count from 0: with two listed, 0 and 1 pass and 2 is refused. With none listed,
    // every number is refused.
    if (device < 0 || static_cast<std::size_t>(device) >= deviceCount) {
        return AUDIO_ERROR_DEVICE;
    }
    if (frequency < MIN_OUTPUT_FREQUENCY || frequency > MAX_OUTPUT_FREQUENCY) {
        return AUDIO_ERROR_FREQUENCY;
    }
    return AUDIO_OK;
}

// Negative values pass on purpose: to BASS_SetEAXParameters they mean "leave this setting as it
// is". Decay therefore has a gap: -1 passes, 0.05 is refused, and 0.1 to 20 pass.
bool validReverb(int environment, float mix, float decay, float damping) {
    return !(environment >= ENVIRONMENT_COUNT || mix > 1.0f || decay > MAX_DECAY ||
             (decay >= 0.0f && decay < MIN_DECAY) || damping > MAX_DAMPING);
}

// A negative factor passes and leaves the current one in place. Zero is a usable rolloff or
// doppler but not a usable distance, so only distance is tested for it.
bool validFactors(float distance, float rolloff, float doppler) {
    return !(distance == 0.0f || rolloff > MAX_FACTOR || doppler > MAX_FACTOR);
}

int sampleLoadError(bool threeD, bool fromMemory, const void* file, unsigned length,
                    unsigned maxPlaybacks, unsigned flags) {
    if ((flags & AUDIO_SAMPLE_3D) != 0 && !threeD) {
        return AUDIO_ERROR_NO_3D;
    }
    // The length counts only for a sound in memory; a file may come with 0. The upper limit on
    // maxPlaybacks also keeps it within the int that SampleInfo stores.
    if (file == nullptr || maxPlaybacks < 1 || maxPlaybacks > MAX_PLAYBACKS ||
        (fromMemory && length == 0)) {
        return AUDIO_ERROR_ILLEGAL_PARAMETER;
    }
    return AUDIO_OK;
}

// BASS_SampleSetInfo on the sample's kept settings: false (and nothing changed) when a setting
// is out of range.
bool updateSampleInfo(SampleInfo& kept, const SampleInfo& info) {
    // All tests come before the first write, so a refusal leaves no half-changed settings. The
    // distances are tested in negated form so that a NaN, which fails every comparison, is refused
    // too. The two distances may be equal.
    if (info.volume < 0 || info.volume > 100 || !(info.minDistance > 0.0f) ||
        !(info.maxDistance >= info.minDistance) || info.frequency < MIN_PLAYBACK_FREQUENCY ||
        info.frequency > MAX_PLAYBACK_FREQUENCY) {
        return false;
    }
    // The settings are the defaults of later plays; the playbacks already running keep theirs.
    const unsigned changeable = AUDIO_SAMPLE_LOOP | AUDIO_SAMPLE_OVER_MASK;
    kept.frequency = info.frequency;
    kept.volume = info.volume;
    // Only the loop and take-over bits come from the caller. The others, AUDIO_SAMPLE_3D among
    // them, stay as loaded, since the sample's data was made to suit them. The caller's length and
    // maxPlaybacks are likewise ignored.
    kept.flags = (kept.flags & ~changeable) | (info.flags & changeable);
    kept.minDistance = info.minDistance;
    kept.maxDistance = info.maxDistance;
    return true;
}

// A playback with a play on it that has not ended.
bool playing(const Voice& voice) {
    // A handle stays on the voice after its sound has ended, so a handle alone does not mean it is
    // busy; the backend must be asked as well.
    return voice.handle != 0 && voice.output->sounding();
}

// Once every playback of a sample is busy and all it may have exist: the one its
// AUDIO_SAMPLE_OVER_ flag takes over (the farthest from the listener, or the one that has played
// longest), or null when it takes none over.
Voice* voiceToTakeOver(std::vector<Voice>& voices, unsigned flags, const Vector& listener) {
    const unsigned mode = flags & AUDIO_SAMPLE_OVER_MASK;
    if (mode == 0 || voices.empty()) {
        return nullptr;
    }
    // Both comparisons below are strict, so the earlier voice wins a tie: at distances 3, 8 and 8
    // from the listener the second voice is chosen.
    Voice* chosen = &voices.front();
    for (Voice& voice : voices) {
        if (mode == AUDIO_SAMPLE_OVER_DISTANCE) {
            // This uses the layer's own positions, so a move still waiting for BASS_Apply3D
            // already counts here.
            if (magnitude(voice.position - listener) > magnitude(chosen->position - listener)) {
                chosen = &voice;
            }
        } else if (voice.started < chosen->started) {
            chosen = &voice;
        }
    }
    return chosen;
}

} // namespace

// ---- Errors, devices and the table of samples ----

AudioLayer::AudioLayer(std::unique_ptr<AudioBackend> backend) : soundSystem(std::move(backend)) {}

AudioLayer::~AudioLayer() {
    // ready() also makes the device current, so the playbacks and samples are released with the
    // right device in place.
    if (ready()) {
        closeOutput();
    }
}

// Returns true so that a call can end with "return ok()". It also clears the code an earlier
// failure left, so the code always belongs to the latest call that set it.
bool AudioLayer::ok() {
    error = AUDIO_OK;
    return true;
}

// Returns false for the calls that answer with a bool; those that answer with a handle call it and
// then return 0 themselves.
bool AudioLayer::fail(int code) {
    error = code;
    return false;
}

bool AudioLayer::ready() {
    if (!open) {
        return fail(AUDIO_ERROR_INIT);
    }
    // Done at every call, so that nothing depends on the device having stayed current since the
    // last one.
    soundSystem->makeCurrent();
    return true;
}

void AudioLayer::listDevices() {
    // A flag rather than a test for an empty list, so that a system without devices is not asked
    // again. The DirectSound backend adds to its own list at each enumeration, so a second one
    // would enter every device twice and the numbers would no longer match.
    if (!devicesListed) {
        devicesListed = true;
        devices = soundSystem->listDevices();
    }
}

void AudioLayer::closeOutput() {
    // Playbacks and samples go before the device that made them.
    current.samples.clear();
    soundSystem->close();
    open = false;
    // The listener, factors and 3D setting return to their defaults, so the next BASS_Init does
    // not inherit them.
    current = AudioScene{};
}

// The pointer holds only until the next BASS_SampleLoad, which may move the samples as the table
// grows.
Sample* AudioLayer::findSample(unsigned handle) {
    for (Sample& sample : current.samples) {
        if (sample.handle == handle) {
            return &sample;
        }
    }
    return nullptr;
}

// The playback now playing the channel, or null (always for channel 0).
Voice* AudioLayer::findVoice(unsigned channel) {
    // Voices that have not played, or whose play failed, all carry handle 0, so a search for 0
    // would find one of them.
    if (channel == 0) {
        return nullptr;
    }
    // Not const: the voice handed back is changed by the caller.
    // cppcheck-suppress constVariable
    for (Sample& sample : current.samples) {
        for (Voice& voice : sample.voices) {
            // A voice that is played again gets a new handle, so the channel it carried before is
            // no longer found.
            if (voice.handle == channel) {
                return &voice;
            }
        }
    }
    return nullptr;
}

// The playback a new play of the sample goes to: a free one, else a new one while the sample
// may have more, else the one it takes over; null when there is none.
Voice* AudioLayer::voiceFor(Sample& sample) {
    // This also finds the voice a backend may have put on the sample while loading, which has
    // handle 0 until its first play.
    for (Voice& voice : sample.voices) {
        if (!playing(voice)) {
            return &voice;
        }
    }
    // With maxPlaybacks 3 and two voices busy, a third is made; with three busy, the choice falls
    // to the take-over flags.
    if (sample.voices.size() < static_cast<std::size_t>(sample.info.maxPlaybacks)) {
        Voice added;
        added.output = sample.data->newVoice();
        // When the backend has no further voice the play fails; no busy voice is taken over in its
        // place.
        if (!added.output) {
            return nullptr;
        }
        // Adding may move the sample's other voices, so pointers to them do not survive this; the
        // address returned is taken afterwards.
        sample.voices.push_back(std::move(added));
        return &sample.voices.back();
    }
    return voiceToTakeOver(sample.voices, sample.info.flags, current.listener.position);
}

// Reading the code does not clear it, and no device needs to be open.
int AudioLayer::BASS_ErrorGetCode() {
    return error;
}

unsigned AudioLayer::BASS_GetVersion() {
    ok();
    return AUDIO_VERSION;
}

// ---- Device and output ----

bool AudioLayer::BASS_GetDeviceDescription(int device, std::string& description) {
    listDevices();
    if (device < 0 || static_cast<std::size_t>(device) >= devices.size()) {
        return fail(AUDIO_ERROR_DEVICE);
    }
    description = devices[static_cast<std::size_t>(device)];
    return ok();
}

bool AudioLayer::BASS_Init(int device, unsigned frequency, unsigned flags) {
    // The list must be filled before the device number is checked against its size, as this may be
    // the first call made.
    listDevices();
    if (const int refused = initError(open, device, devices.size(), frequency);
        refused != AUDIO_OK) {
        return fail(refused);
    }
    const bool threeD = (flags & AUDIO_DEVICE_3D) != 0;
    // The scene is still at its defaults here, so the wish for 3D is passed separately. It enters
    // the scene only once the open has succeeded.
    if (const int failed = soundSystem->open(device, frequency, threeD, current);
        failed != AUDIO_OK) {
        return fail(failed);
    }
    open = true;
    current.threeD = threeD;
    // The output starts with BASS_Start.
    current.started = false;
    return ok();
}

bool AudioLayer::BASS_Free() {
    if (!ready()) {
        return false;
    }
    closeOutput();
    return ok();
}

bool AudioLayer::BASS_Start() {
    if (!ready()) {
        return false;
    }
    soundSystem->start();
    for (Sample& sample : current.samples) {
        for (Voice& voice : sample.voices) {
            if (!voice.output->resume()) {
                // A playback that cannot go on loses its channel: later calls on it report
                // AUDIO_ERROR_HANDLE, and its voice is free for the next play.
                voice.handle = 0;
            }
        }
    }
    current.started = true;
    return ok();
}

bool AudioLayer::BASS_Stop() {
    if (!ready()) {
        return false;
    }
    // The playbacks are held while the output still runs, since hold() acts on those that sound.
    // They keep their handles, so BASS_Start can resume the same channels.
    for (Sample& sample : current.samples) {
        for (Voice& voice : sample.voices) {
            if (voice.handle != 0) {
                voice.output->hold();
            }
        }
    }
    soundSystem->stop();
    // The backend reads this in play(): on DirectSound, a play made from now on waits for
    // BASS_Start.
    current.started = false;
    return ok();
}

// ---- Reverb and the listener ----

bool AudioLayer::BASS_GetEAXParameters(int* environment, float* mix, float* decay, float* damping) {
    if (!ready()) {
        return false;
    }
    const std::optional<ReverbSettings> settings = soundSystem->readReverb();
    if (!settings) {
        return fail(AUDIO_ERROR_NO_EAX);
    }
    // Each pointer may be null when the caller does not want that value.
    if (environment != nullptr) {
        *environment = settings->environment;
    }
    if (mix != nullptr) {
        *mix = settings->mix;
    }
    if (decay != nullptr) {
        *decay = settings->decay;
    }
    if (damping != nullptr) {
        *damping = settings->damping;
    }
    return ok();
}

bool AudioLayer::BASS_SetEAXParameters(int environment, float mix, float decay, float damping) {
    if (!ready()) {
        return false;
    }
    // The present settings are the starting point, so whatever the caller leaves negative goes
    // back unchanged.
    std::optional<ReverbSettings> settings = soundSystem->readReverb();
    if (!settings) {
        return fail(AUDIO_ERROR_NO_EAX);
    }
    if (!validReverb(environment, mix, decay, damping)) {
        return fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
    }
    // A new environment brings its own decay and damping unless they are given too.
    if (environment >= 0 && !soundSystem->chooseEnvironment(environment, *settings)) {
        return fail(AUDIO_ERROR_UNKNOWN);
    }
    // These come after the environment's own values so that the caller's win. With environment 5,
    // mix -1, decay 3 and damping -1, the result is environment 5 with its own damping, a decay of
    // 3 and the mix as it was.
    if (mix >= 0.0f) {
        settings->mix = mix;
    }
    if (decay >= 0.0f) {
        settings->decay = decay;
    }
    if (damping >= 0.0f) {
        settings->damping = damping;
    }
    return soundSystem->setReverb(*settings) ? ok() : fail(AUDIO_ERROR_UNKNOWN);
}

bool AudioLayer::BASS_Set3DFactors(float distance, float rolloff, float doppler) {
    if (!ready()) {
        return false;
    }
    if (!current.threeD) {
        return fail(AUDIO_ERROR_NO_3D);
    }
    if (!validFactors(distance, rolloff, doppler)) {
        return fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
    }
    Factors& factors = current.factors;
    if (distance > 0.0f) {
        factors.distance = distance;
    }
    if (rolloff >= 0.0f) {
        factors.rolloff = rolloff;
    }
    if (doppler >= 0.0f) {
        factors.doppler = doppler;
    }
    // The backend is told now, but the change is heard only after BASS_Apply3D.
    soundSystem->listenerChanged(current);
    return ok();
}

bool AudioLayer::BASS_Set3DPosition(const Vector* position, const Vector* velocity,
                                    const Vector* front, const Vector* top) {
    if (!ready()) {
        return false;
    }
    if (!current.threeD) {
        return fail(AUDIO_ERROR_NO_3D);
    }
    Listener& listener = current.listener;
    if (front != nullptr || top != nullptr) {
        // The backend takes both directions together, so the one not given is filled in from the
        // listener.
        const Vector newFront = front != nullptr ? *front : listener.front;
        const Vector newTop = top != nullptr ? *top : listener.top;
        // A front and top that give no direction may be refused; the listener then keeps the
        // ones it had.
        if (!soundSystem->orientListener(newFront, newTop)) {
            // Returning here, before position and velocity are stored, means a refused call
            // changes nothing at all.
            return fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
        }
        listener.front = newFront;
        listener.top = newTop;
    }
    if (position != nullptr) {
        listener.position = *position;
    }
    if (velocity != nullptr) {
        listener.velocity = *velocity;
    }
    soundSystem->listenerChanged(current);
    return ok();
}

bool AudioLayer::BASS_Apply3D() {
    if (!ready()) {
        return false;
    }
    if (!current.threeD) {
        return fail(AUDIO_ERROR_NO_3D);
    }
    // Everything changed since the last apply reaches the mixer in the same update.
    soundSystem->beginUpdate(current);
    for (Sample& sample : current.samples) {
        for (Voice& voice : sample.voices) {
            // Clearing the mark after the hand-over means each move is sent once, however often
            // BASS_Apply3D is called.
            if (voice.changed) {
                voice.output->place(voice.position, voice.velocity);
                voice.changed = false;
            }
        }
    }
    // Needed even when no voice moved, because changes to the listener and factors wait for it
    // too.
    soundSystem->endUpdate();
    return ok();
}

// ---- Samples and channels ----

unsigned AudioLayer::BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset,
                                     unsigned length, unsigned maxPlaybacks, unsigned flags) {
    if (!ready()) {
        return 0;
    }
    if (const int refused =
            sampleLoadError(current.threeD, fromMemory, file, length, maxPlaybacks, flags);
        refused != AUDIO_OK) {
        fail(refused);
        return 0;
    }
    MonoSound sound;
    // The sound is read in full before the backend is asked for anything, so an unreadable file
    // leaves nothing to undo.
    if (const int unread = loadWav(fromMemory, file, offset, length, sound); unread != AUDIO_OK) {
        fail(unread);
        return 0;
    }
    Sample sample;
    sample.info.frequency = sound.frequency;
    sample.info.flags = flags;
    // The length is in bytes: 1000 samples of 16 bits give 2000. It is taken here because the
    // sound is moved into the backend below.
    sample.info.length = static_cast<unsigned>(sound.samples.size() * sizeof(std::int16_t));
    sample.info.maxPlaybacks = static_cast<int>(maxPlaybacks);
    if (const int failed =
            soundSystem->loadSample(std::move(sound), (flags & AUDIO_SAMPLE_3D) != 0, sample);
        failed != AUDIO_OK) {
        fail(failed);
        return 0;
    }
    // Numbered only after everything succeeded; on an earlier return the local sample is simply
    // dropped, along with whatever the backend put in it.
    sample.handle = nextHandle++;
    current.samples.push_back(std::move(sample));
    ok();
    return current.samples.back().handle;
}

bool AudioLayer::BASS_SampleGetInfo(unsigned sample, SampleInfo& info) {
    if (!ready()) {
        return false;
    }
    const Sample* loaded = findSample(sample);
    if (loaded == nullptr) {
        return fail(AUDIO_ERROR_HANDLE);
    }
    info = loaded->info;
    return ok();
}

// All changeable settings are taken together, so to alter one, read them with BASS_SampleGetInfo,
// change it and pass the whole back.
bool AudioLayer::BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) {
    if (!ready()) {
        return false;
    }
    Sample* loaded = findSample(sample);
    if (loaded == nullptr) {
        return fail(AUDIO_ERROR_HANDLE);
    }
    return updateSampleInfo(loaded->info, info) ? ok() : fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
}

unsigned AudioLayer::BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector*,
                                       const Vector* velocity) {
    if (!ready()) {
        return 0;
    }
    Sample* loaded = findSample(sample);
    if (loaded == nullptr) {
        fail(AUDIO_ERROR_HANDLE);
        return 0;
    }
    // Both are needed: an output opened for 3D and a sample loaded for it.
    if (!current.threeD || (loaded->info.flags & AUDIO_SAMPLE_3D) == 0) {
        fail(AUDIO_ERROR_NO_3D);
        return 0;
    }
    Voice* voice = voiceFor(*loaded);
    if (voice == nullptr) {
        fail(AUDIO_ERROR_NO_CHANNEL);
        return 0;
    }
    // A missing position or velocity means the default vector, not what the voice had in its
    // previous play.
    voice->position = position != nullptr ? *position : Vector{};
    voice->velocity = velocity != nullptr ? *velocity : Vector{};
    // The place goes straight to play(), so a move still waiting from the voice's previous play is
    // dropped.
    voice->changed = false;
    if (!voice->output->play(loaded->info, voice->position, voice->velocity, current)) {
        // If the voice was taken over, its former channel ends here too, although the new play
        // failed.
        voice->handle = 0;
        fail(AUDIO_ERROR_UNKNOWN);
        return 0;
    }
    voice->handle = nextHandle++;
    // Counted up before use, so the first play is 1 and a later play always has the larger number,
    // which is what the choice of the longest playing voice relies on.
    voice->started = ++plays;
    ok();
    return voice->handle;
}

int AudioLayer::BASS_ChannelIsActive(unsigned channel) {
    if (!ready()) {
        return AUDIO_CHANNEL_STOPPED;
    }
    const Voice* voice = findVoice(channel);
    if (voice == nullptr) {
        // The answer is "stopped" for an unknown channel as well as for one that has ended; only
        // the error code tells them apart.
        fail(AUDIO_ERROR_HANDLE);
        return AUDIO_CHANNEL_STOPPED;
    }
    ok();
    return voice->output->sounding() ? AUDIO_CHANNEL_PLAYING : AUDIO_CHANNEL_STOPPED;
}

// The new place waits for BASS_Apply3D.
bool AudioLayer::BASS_ChannelSet3DPosition(unsigned channel, const Vector* position, const Vector*,
                                           const Vector* velocity) {
    if (!ready()) {
        return false;
    }
    // No check for 3D is needed, since a channel only comes from BASS_SamplePlay3D, which requires
    // it.
    Voice* voice = findVoice(channel);
    if (voice == nullptr) {
        return fail(AUDIO_ERROR_HANDLE);
    }
    // Unlike in a new play, null here keeps the value the voice already has.
    if (position != nullptr) {
        voice->position = *position;
    }
    if (velocity != nullptr) {
        voice->velocity = *velocity;
    }
    voice->changed = true;
    return ok();
}
