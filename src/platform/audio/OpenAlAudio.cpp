// The audio layer on OpenAL Soft: device lists, the EFX reverb, voices and samples, and the
// layer's calls on top of AudioCore's bookkeeping.
#include "platform/audio/OpenAlAudio.h"

#include "platform/audio/AudioCore.h"
#include "platform/audio/WavFile.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char LOOPBACK_DESCRIPTION[] = "Loopback";
constexpr char DEFAULT_DESCRIPTION[] = "Default output";
constexpr float SPEED_OF_SOUND = 343.3f;
// The reverb's high-frequency ratio cannot go below this; smaller dampings are raised to it.
constexpr float MIN_DECAY_HF_RATIO = 0.1f;

// The environments in their customary order, 0 … 25.
const EFXEAXREVERBPROPERTIES ENVIRONMENTS[] = {
    EFX_REVERB_PRESET_GENERIC,    EFX_REVERB_PRESET_PADDEDCELL,
    EFX_REVERB_PRESET_ROOM,       EFX_REVERB_PRESET_BATHROOM,
    EFX_REVERB_PRESET_LIVINGROOM, EFX_REVERB_PRESET_STONEROOM,
    EFX_REVERB_PRESET_AUDITORIUM, EFX_REVERB_PRESET_CONCERTHALL,
    EFX_REVERB_PRESET_CAVE,       EFX_REVERB_PRESET_ARENA,
    EFX_REVERB_PRESET_HANGAR,     EFX_REVERB_PRESET_CARPETEDHALLWAY,
    EFX_REVERB_PRESET_HALLWAY,    EFX_REVERB_PRESET_STONECORRIDOR,
    EFX_REVERB_PRESET_ALLEY,      EFX_REVERB_PRESET_FOREST,
    EFX_REVERB_PRESET_CITY,       EFX_REVERB_PRESET_MOUNTAINS,
    EFX_REVERB_PRESET_QUARRY,     EFX_REVERB_PRESET_PLAIN,
    EFX_REVERB_PRESET_PARKINGLOT, EFX_REVERB_PRESET_SEWERPIPE,
    EFX_REVERB_PRESET_UNDERWATER, EFX_REVERB_PRESET_DRUGGED,
    EFX_REVERB_PRESET_DIZZY,      EFX_REVERB_PRESET_PSYCHOTIC,
};
constexpr int ENVIRONMENT_COUNT = sizeof(ENVIRONMENTS) / sizeof(ENVIRONMENTS[0]);

// ---- Devices and extensions ----

struct OutputDevice {
    // Read by describeDevice, which cppcheck does not follow into.
    // cppcheck-suppress unusedStructMember
    std::string description;
    // Opened by name; the default device is opened as OpenAL's default.
    std::string name;
};

// The names in an ALC list: strings one after another, ended by an empty one.
std::vector<std::string> splitList(const char* list) {
    std::vector<std::string> names;
    while (list != nullptr && *list != '\0') {
        names.emplace_back(list);
        list += names.back().size() + 1;
    }
    return names;
}

std::vector<OutputDevice> listOutputDevices() {
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const std::vector<std::string> names =
        splitList(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
    if (names.empty()) {
        return {};
    }
    const char* defaultName = alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER
                                                        : ALC_DEFAULT_DEVICE_SPECIFIER);
    const std::string defaultDescription =
        defaultName != nullptr && *defaultName != '\0' ? defaultName : DEFAULT_DESCRIPTION;
    // Device 0 is the default; the default is not listed a second time under its own name.
    std::vector<OutputDevice> devices{{defaultDescription, ""}};
    bool defaultSeen = false;
    for (const std::string& name : names) {
        if (!defaultSeen && name == defaultDescription) {
            defaultSeen = true;
            continue;
        }
        devices.push_back({name, name});
    }
    return devices;
}

template <typename F> F procedure(const char* name) {
    return reinterpret_cast<F>(alGetProcAddress(name));
}

// The parts of the effects extension the reverb uses.
struct Efx {
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALEFFECTFV effectfv = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    LPALAUXILIARYEFFECTSLOTF slotf = nullptr;

    bool load() {
        genEffects = procedure<LPALGENEFFECTS>("alGenEffects");
        deleteEffects = procedure<LPALDELETEEFFECTS>("alDeleteEffects");
        effecti = procedure<LPALEFFECTI>("alEffecti");
        effectf = procedure<LPALEFFECTF>("alEffectf");
        effectfv = procedure<LPALEFFECTFV>("alEffectfv");
        genSlots = procedure<LPALGENAUXILIARYEFFECTSLOTS>("alGenAuxiliaryEffectSlots");
        deleteSlots = procedure<LPALDELETEAUXILIARYEFFECTSLOTS>("alDeleteAuxiliaryEffectSlots");
        sloti = procedure<LPALAUXILIARYEFFECTSLOTI>("alAuxiliaryEffectSloti");
        slotf = procedure<LPALAUXILIARYEFFECTSLOTF>("alAuxiliaryEffectSlotf");
        return genEffects && deleteEffects && effecti && effectf && effectfv && genSlots &&
               deleteSlots && sloti && slotf;
    }
};

// ---- Records ----

struct Reverb {
    bool available = false;
    ALuint effect = 0;
    ALuint slot = 0;
    int environment = 0;
    float mix = 0.0f;
    float decay = 0.0f;
    float damping = 0.0f;
};

// One playback of a sample: an OpenAL source and the channel handle of the play now on it.
struct Voice {
    ALuint source = 0;
    unsigned handle = 0;
    // Play counter when the current play started: the smallest has played longest.
    unsigned long long started = 0;
    Vector position;
    Vector velocity;
    // Set by BASS_ChannelSet3DPosition, handed to OpenAL at BASS_Apply3D.
    bool changed = false;
};

struct LoadedSample {
    unsigned handle = 0;
    ALuint buffer = 0;
    unsigned dataFrequency = 0;
    SampleInfo info;
    std::vector<Voice> voices;
};

struct Listener {
    Vector position;
    Vector velocity;
    Vector front{0.0f, 0.0f, -1.0f};
    Vector top{0.0f, 1.0f, 0.0f};
};

struct Factors {
    float distance = 1.0f;
    float rolloff = 1.0f;
    float doppler = 1.0f;
};

} // namespace

// ---- The state behind one instance ----

struct OpenAlAudio::State : AudioCore {
    AudioOutput output;
    bool devicesListed = false;
    std::vector<OutputDevice> devices;

    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool threeD = false;
    bool started = false;
    std::vector<LoadedSample> samples;
    Listener listener;
    Factors factors;
    // Listener and factors wait for BASS_Apply3D.
    bool listenerChanged = false;
    Efx efx;
    Reverb reverb;

    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;

    explicit State(AudioOutput output) : output(output) {}

    // True when a device is open, with its context made current for the calls that follow.
    bool ready() {
        if (device == nullptr) {
            return fail(AUDIO_ERROR_INIT);
        }
        if (alcGetCurrentContext() != context) {
            alcMakeContextCurrent(context);
        }
        return true;
    }

    void listDevices() {
        if (devicesListed) {
            return;
        }
        devicesListed = true;
        if (output == AudioOutput::Loopback) {
            devices = {{LOOPBACK_DESCRIPTION, ""}};
        } else {
            devices = listOutputDevices();
        }
    }

    static bool playing(const Voice& voice) {
        ALint sourceState = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &sourceState);
        return sourceState == AL_PLAYING || sourceState == AL_PAUSED;
    }

    bool openDevice(int number, unsigned frequency) {
        if (output == AudioOutput::Loopback) {
            const auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            const auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!openLoopback || !formatSupported || !renderSamples) {
                return fail(AUDIO_ERROR_DRIVER);
            }
            device = openLoopback(nullptr);
            if (device == nullptr) {
                return fail(AUDIO_ERROR_DRIVER);
            }
            if (!formatSupported(device, static_cast<ALCsizei>(frequency), ALC_STEREO_SOFT,
                                 ALC_FLOAT_SOFT)) {
                alcCloseDevice(device);
                device = nullptr;
                return fail(AUDIO_ERROR_FREQUENCY);
            }
            return true;
        }
        const std::string& name = devices[static_cast<std::size_t>(number)].name;
        device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        return device != nullptr || fail(AUDIO_ERROR_DRIVER);
    }

    bool createContext(unsigned frequency) {
        std::vector<ALCint> attributes{ALC_FREQUENCY, static_cast<ALCint>(frequency)};
        if (output == AudioOutput::Loopback) {
            attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
            // Plain stereo panning, so that what is rendered does not depend on the HRTF data
            // sets a system happens to have installed.
            if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
                attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
            }
        }
        if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
            attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 1});
        }
        attributes.push_back(0);
        context = alcCreateContext(device, attributes.data());
        if (context == nullptr || !alcMakeContextCurrent(context)) {
            if (context != nullptr) {
                alcDestroyContext(context);
                context = nullptr;
            }
            alcCloseDevice(device);
            device = nullptr;
            return fail(AUDIO_ERROR_DRIVER);
        }
        return true;
    }

    void loadExtensions() {
        // A loopback device mixes only when asked to; it is stopped by not rendering.
        if (output == AudioOutput::Devices &&
            alcIsExtensionPresent(device, "ALC_SOFT_pause_device")) {
            pauseDevice = reinterpret_cast<LPALCDEVICEPAUSESOFT>(
                alcGetProcAddress(device, "alcDevicePauseSOFT"));
            resumeDevice = reinterpret_cast<LPALCDEVICERESUMESOFT>(
                alcGetProcAddress(device, "alcDeviceResumeSOFT"));
        }
        if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
            deferUpdates = procedure<LPALDEFERUPDATESSOFT>("alDeferUpdatesSOFT");
            processUpdates = procedure<LPALPROCESSUPDATESSOFT>("alProcessUpdatesSOFT");
        }
    }

    void createReverb() {
        reverb = Reverb{};
        if (!alcIsExtensionPresent(device, "ALC_EXT_EFX") || !efx.load()) {
            return;
        }
        alGetError();
        efx.genEffects(1, &reverb.effect);
        efx.effecti(reverb.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        efx.genSlots(1, &reverb.slot);
        if (alGetError() != AL_NO_ERROR) {
            efx.deleteSlots(1, &reverb.slot);
            efx.deleteEffects(1, &reverb.effect);
            reverb = Reverb{};
            return;
        }
        reverb.available = true;
        // Dry until the program asks for an environment's share.
        reverb.decay = ENVIRONMENTS[0].flDecayTime;
        reverb.damping = ENVIRONMENTS[0].flDecayHFRatio;
        applyReverb();
    }

    void applyReverb() {
        const EFXEAXREVERBPROPERTIES& p = ENVIRONMENTS[reverb.environment];
        const ALuint e = reverb.effect;
        efx.effectf(e, AL_EAXREVERB_DENSITY, p.flDensity);
        efx.effectf(e, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        efx.effectf(e, AL_EAXREVERB_GAIN, p.flGain);
        efx.effectf(e, AL_EAXREVERB_GAINHF, p.flGainHF);
        efx.effectf(e, AL_EAXREVERB_GAINLF, p.flGainLF);
        efx.effectf(e, AL_EAXREVERB_DECAY_TIME, reverb.decay);
        efx.effectf(e, AL_EAXREVERB_DECAY_HFRATIO, std::max(reverb.damping, MIN_DECAY_HF_RATIO));
        efx.effectf(e, AL_EAXREVERB_DECAY_LFRATIO, p.flDecayLFRatio);
        efx.effectf(e, AL_EAXREVERB_REFLECTIONS_GAIN, p.flReflectionsGain);
        efx.effectf(e, AL_EAXREVERB_REFLECTIONS_DELAY, p.flReflectionsDelay);
        efx.effectfv(e, AL_EAXREVERB_REFLECTIONS_PAN, p.flReflectionsPan);
        efx.effectf(e, AL_EAXREVERB_LATE_REVERB_GAIN, p.flLateReverbGain);
        efx.effectf(e, AL_EAXREVERB_LATE_REVERB_DELAY, p.flLateReverbDelay);
        efx.effectfv(e, AL_EAXREVERB_LATE_REVERB_PAN, p.flLateReverbPan);
        efx.effectf(e, AL_EAXREVERB_ECHO_TIME, p.flEchoTime);
        efx.effectf(e, AL_EAXREVERB_ECHO_DEPTH, p.flEchoDepth);
        efx.effectf(e, AL_EAXREVERB_MODULATION_TIME, p.flModulationTime);
        efx.effectf(e, AL_EAXREVERB_MODULATION_DEPTH, p.flModulationDepth);
        efx.effectf(e, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, p.flAirAbsorptionGainHF);
        efx.effectf(e, AL_EAXREVERB_HFREFERENCE, p.flHFReference);
        efx.effectf(e, AL_EAXREVERB_LFREFERENCE, p.flLFReference);
        efx.effectf(e, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, p.flRoomRolloffFactor);
        efx.effecti(e, AL_EAXREVERB_DECAY_HFLIMIT, p.iDecayHFLimit);
        // The slot takes a copy of the effect's settings, so it is loaded again after each change.
        efx.sloti(reverb.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(e));
        efx.slotf(reverb.slot, AL_EFFECTSLOT_GAIN, reverb.mix);
    }

    void applyListener() {
        const Listener& l = listener;
        alListener3f(AL_POSITION, l.position.x, l.position.y, l.position.z);
        alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, l.velocity.z);
        const ALfloat orientation[6] = {l.front.x, l.front.y, l.front.z, l.top.x, l.top.y, l.top.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alDopplerFactor(factors.doppler);
        alSpeedOfSound(SPEED_OF_SOUND / factors.distance);
        for (const LoadedSample& sample : samples) {
            for (const Voice& voice : sample.voices) {
                alSourcef(voice.source, AL_ROLLOFF_FACTOR, factors.rolloff);
            }
        }
    }

    static void applyVoice(Voice& voice) {
        alSource3f(voice.source, AL_POSITION, voice.position.x, voice.position.y, voice.position.z);
        alSource3f(voice.source, AL_VELOCITY, voice.velocity.x, voice.velocity.y, voice.velocity.z);
        voice.changed = false;
    }

    // The voice a new play of the sample goes to, or null when all are busy and the sample does
    // not take one over.
    Voice* voiceFor(LoadedSample& sample) {
        for (Voice& voice : sample.voices) {
            if (!playing(voice)) {
                return &voice;
            }
        }
        if (sample.voices.size() < static_cast<std::size_t>(sample.info.maxPlaybacks)) {
            Voice voice;
            alGetError();
            alGenSources(1, &voice.source);
            if (alGetError() != AL_NO_ERROR) {
                return nullptr;
            }
            alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(sample.buffer));
            if (reverb.available) {
                alSource3i(voice.source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverb.slot),
                           0, AL_FILTER_NULL);
            }
            sample.voices.push_back(voice);
            return &sample.voices.back();
        }
        return voiceToTakeOver(sample.voices, sample.info.flags, listener.position);
    }

    void release() {
        for (LoadedSample& sample : samples) {
            for (Voice& voice : sample.voices) {
                alSourceStop(voice.source);
                alDeleteSources(1, &voice.source);
            }
            alDeleteBuffers(1, &sample.buffer);
        }
        samples.clear();
        if (reverb.available) {
            efx.deleteSlots(1, &reverb.slot);
            efx.deleteEffects(1, &reverb.effect);
        }
        reverb = Reverb{};
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        threeD = false;
        started = false;
        listener = Listener{};
        factors = Factors{};
        listenerChanged = false;
        renderSamples = nullptr;
        pauseDevice = nullptr;
        resumeDevice = nullptr;
        deferUpdates = nullptr;
        processUpdates = nullptr;
    }
};

// ---- Device and output ----

OpenAlAudio::OpenAlAudio(AudioOutput output) : state(std::make_unique<State>(output)) {}

OpenAlAudio::~OpenAlAudio() {
    if (state->ready()) {
        state->release();
    }
}

bool OpenAlAudio::BASS_GetDeviceDescription(int device, std::string& description) {
    state->listDevices();
    return describeDevice(*state, state->devices, device, description);
}

bool OpenAlAudio::BASS_Init(int device, unsigned frequency, unsigned flags) {
    State& s = *state;
    s.listDevices();
    if (const int error = initError(s.device != nullptr, device, s.devices.size(), frequency);
        error != AUDIO_OK) {
        return s.fail(error);
    }
    if (!s.openDevice(device, frequency) || !s.createContext(frequency)) {
        return false;
    }
    s.loadExtensions();
    s.threeD = (flags & AUDIO_DEVICE_3D) != 0;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    s.applyListener();
    s.createReverb();
    // The output starts with BASS_Start.
    s.started = false;
    if (s.pauseDevice) {
        s.pauseDevice(s.device);
    }
    return s.ok();
}

bool OpenAlAudio::BASS_Free() {
    if (!state->ready()) {
        return false;
    }
    state->release();
    return state->ok();
}

bool OpenAlAudio::BASS_Start() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (s.resumeDevice) {
        s.resumeDevice(s.device);
    }
    s.started = true;
    return s.ok();
}

bool OpenAlAudio::BASS_Stop() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (s.pauseDevice) {
        s.pauseDevice(s.device);
    }
    s.started = false;
    return s.ok();
}

unsigned OpenAlAudio::BASS_GetVersion() {
    state->ok();
    return AUDIO_VERSION;
}

// ---- Reverb and the listener ----

bool OpenAlAudio::BASS_GetEAXParameters(int* environment, float* mix, float* decay,
                                        float* damping) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.reverb.available) {
        return s.fail(AUDIO_ERROR_NO_EAX);
    }
    reportReverb(s.reverb.environment, s.reverb.mix, s.reverb.decay, s.reverb.damping, environment,
                 mix, decay, damping);
    return s.ok();
}

bool OpenAlAudio::BASS_SetEAXParameters(int environment, float mix, float decay, float damping) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.reverb.available) {
        return s.fail(AUDIO_ERROR_NO_EAX);
    }
    if (!validReverb(environment, ENVIRONMENT_COUNT, mix, decay, damping)) {
        return s.fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
    }
    // A new environment brings its own decay and damping unless they are given too.
    if (environment >= 0) {
        s.reverb.environment = environment;
        s.reverb.decay = ENVIRONMENTS[environment].flDecayTime;
        s.reverb.damping = ENVIRONMENTS[environment].flDecayHFRatio;
    }
    if (mix >= 0.0f) {
        s.reverb.mix = mix;
    }
    if (decay >= 0.0f) {
        s.reverb.decay = decay;
    }
    if (damping >= 0.0f) {
        s.reverb.damping = damping;
    }
    s.applyReverb();
    return s.ok();
}

bool OpenAlAudio::BASS_Set3DFactors(float distance, float rolloff, float doppler) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.threeD) {
        return s.fail(AUDIO_ERROR_NO_3D);
    }
    if (!validFactors(distance, rolloff, doppler)) {
        return s.fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
    }
    if (distance > 0.0f) {
        s.factors.distance = distance;
    }
    if (rolloff >= 0.0f) {
        s.factors.rolloff = rolloff;
    }
    if (doppler >= 0.0f) {
        s.factors.doppler = doppler;
    }
    s.listenerChanged = true;
    return s.ok();
}

bool OpenAlAudio::BASS_Set3DPosition(const Vector* position, const Vector* velocity,
                                     const Vector* front, const Vector* top) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.threeD) {
        return s.fail(AUDIO_ERROR_NO_3D);
    }
    if (position != nullptr) {
        s.listener.position = *position;
    }
    if (velocity != nullptr) {
        s.listener.velocity = *velocity;
    }
    if (front != nullptr) {
        s.listener.front = *front;
    }
    if (top != nullptr) {
        s.listener.top = *top;
    }
    s.listenerChanged = true;
    return s.ok();
}

bool OpenAlAudio::BASS_Apply3D() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.threeD) {
        return s.fail(AUDIO_ERROR_NO_3D);
    }
    // Everything changed since the last apply reaches the mixer in the same update.
    if (s.deferUpdates) {
        s.deferUpdates();
    }
    if (s.listenerChanged) {
        s.applyListener();
        s.listenerChanged = false;
    }
    for (LoadedSample& sample : s.samples) {
        for (Voice& voice : sample.voices) {
            if (voice.changed) {
                State::applyVoice(voice);
            }
        }
    }
    if (s.processUpdates) {
        s.processUpdates();
    }
    return s.ok();
}

// ---- Samples and channels ----

unsigned OpenAlAudio::BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset,
                                      unsigned length, unsigned maxPlaybacks, unsigned flags) {
    State& s = *state;
    if (!s.ready()) {
        return 0;
    }
    if (const int error = sampleLoadError(s.threeD, fromMemory, file, length, maxPlaybacks, flags);
        error != AUDIO_OK) {
        s.fail(error);
        return 0;
    }
    MonoSound sound;
    if (const int error = loadWav(fromMemory, file, offset, length, sound); error != AUDIO_OK) {
        s.fail(error);
        return 0;
    }
    const auto byteCount = static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t));
    LoadedSample sample;
    alGetError();
    alGenBuffers(1, &sample.buffer);
    alBufferData(sample.buffer, AL_FORMAT_MONO16, sound.samples.data(), byteCount,
                 static_cast<ALsizei>(sound.frequency));
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sample.buffer);
        s.fail(AUDIO_ERROR_MEMORY);
        return 0;
    }
    sample.handle = s.nextHandle++;
    sample.dataFrequency = sound.frequency;
    sample.info.frequency = sound.frequency;
    sample.info.flags = flags;
    sample.info.length = static_cast<unsigned>(byteCount);
    sample.info.maxPlaybacks = static_cast<int>(maxPlaybacks);
    s.samples.push_back(std::move(sample));
    s.ok();
    return s.samples.back().handle;
}

bool OpenAlAudio::BASS_SampleGetInfo(unsigned sample, SampleInfo& info) {
    State& s = *state;
    return s.ready() && getSampleInfo(s, s.samples, sample, info);
}

bool OpenAlAudio::BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) {
    State& s = *state;
    return s.ready() && setSampleInfo(s, s.samples, sample, info);
}

unsigned OpenAlAudio::BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector*,
                                        const Vector* velocity) {
    State& s = *state;
    if (!s.ready()) {
        return 0;
    }
    LoadedSample* loaded = sampleToPlay(s, s.samples, sample, s.threeD);
    if (loaded == nullptr) {
        return 0;
    }
    Voice* voice = s.voiceFor(*loaded);
    if (voice == nullptr) {
        s.fail(AUDIO_ERROR_NO_CHANNEL);
        return 0;
    }
    const SampleInfo& info = loaded->info;
    const ALuint source = voice->source;
    alGetError();
    alSourceStop(source);
    alSourcef(source, AL_GAIN, static_cast<float>(info.volume) / 100.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, info.minDistance);
    alSourcef(source, AL_MAX_DISTANCE, info.maxDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, s.factors.rolloff);
    alSourcef(source, AL_PITCH,
              static_cast<float>(info.frequency) / static_cast<float>(loaded->dataFrequency));
    alSourcei(source, AL_LOOPING, (info.flags & AUDIO_SAMPLE_LOOP) != 0 ? AL_TRUE : AL_FALSE);
    voice->position = position != nullptr ? *position : Vector{};
    voice->velocity = velocity != nullptr ? *velocity : Vector{};
    State::applyVoice(*voice);
    alSourcePlay(source);
    if (alGetError() != AL_NO_ERROR) {
        voice->handle = 0;
        s.fail(AUDIO_ERROR_UNKNOWN);
        return 0;
    }
    return s.played(*voice);
}

int OpenAlAudio::BASS_ChannelIsActive(unsigned channel) {
    State& s = *state;
    if (!s.ready()) {
        return AUDIO_CHANNEL_STOPPED;
    }
    return channelActivity(s, s.samples, channel, State::playing);
}

bool OpenAlAudio::BASS_ChannelSet3DPosition(unsigned channel, const Vector* position, const Vector*,
                                            const Vector* velocity) {
    State& s = *state;
    return s.ready() && setChannelPosition(s, s.samples, channel, position, velocity);
}

int OpenAlAudio::BASS_ErrorGetCode() {
    return state->error;
}

// ---- Loopback rendering ----

bool OpenAlAudio::renderLoopback(float* stereo, int frameCount) {
    State& s = *state;
    if (s.output != AudioOutput::Loopback || !s.ready() || frameCount < 0) {
        return false;
    }
    if (!s.started) {
        std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frameCount), 0.0f);
        return true;
    }
    s.renderSamples(s.device, stereo, frameCount);
    return true;
}
