// The audio layer's backend on OpenAL Soft: device lists, the EFX reverb, sources as playbacks
// and buffers as samples, and the device's hooks.
#include "platform/audio/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx-presets.h>
#include <AL/efx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The one entry listDevices gives in loopback mode. It is stored with an empty name, which
// openDevice does not read in that mode.
constexpr char LOOPBACK_DESCRIPTION[] = "Loopback";
// Describes device 0 when OpenAL reports no default name, or an empty one.
constexpr char DEFAULT_DESCRIPTION[] = "Default output";
// In units per second at a distance factor of 1; applyListener scales it for other factors.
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
// Environment numbers index the table directly in chooseEnvironment and applyReverb, so a number
// passed to them must lie in 0 … ENVIRONMENT_COUNT - 1. The check keeps the table's length in step
// with that count.
static_assert(sizeof(ENVIRONMENTS) / sizeof(ENVIRONMENTS[0]) == ENVIRONMENT_COUNT);

// ---- Devices and extensions ----

struct OutputDevice {
    std::string description;
    // Opened by name; the default device is opened as OpenAL's default.
    std::string name;
};

// The names in an ALC list: strings one after another, ended by an empty one.
std::vector<std::string> splitList(const char* list) {
    // For "A\0BC\0\0" the result is "A" and "BC": each step goes past a name and its terminator,
    // and the walk ends where the next name would be empty. A null list gives no names.
    std::vector<std::string> names;
    while (list != nullptr && *list != '\0') {
        names.emplace_back(list);
        list += names.back().size() + 1;
    }
    return names;
}

std::vector<OutputDevice> listOutputDevices() {
    // The one answer picks both the list and the default's specifier. They must come from the same
    // enumeration, or the default's name could not be matched against the list below.
    const bool all = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT") == ALC_TRUE;
    const std::vector<std::string> names =
        splitList(alcGetString(nullptr, all ? ALC_ALL_DEVICES_SPECIFIER : ALC_DEVICE_SPECIFIER));
    // With no names at all there is no device 0 either: the caller gets an empty list, not a lone
    // default entry.
    if (names.empty()) {
        return {};
    }
    const char* defaultName = alcGetString(nullptr, all ? ALC_DEFAULT_ALL_DEVICES_SPECIFIER
                                                        : ALC_DEFAULT_DEVICE_SPECIFIER);
    const std::string defaultDescription =
        defaultName != nullptr && *defaultName != '\0' ? defaultName : DEFAULT_DESCRIPTION;
    // Device 0 is the default; the default is not listed a second time under its own name.
    std::vector<OutputDevice> devices{{defaultDescription, ""}};
    // Only the first match is dropped. With the names A, B, A and the default A the result is A
    // (opened as the default), B, A, so a second device of the same name can still be chosen.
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

// Needs a current context, which createContext sets up before the first call. F must be the exact
// pointer type of the named function, as the cast checks nothing; a function OpenAL does not have
// comes back null.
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

    // All or nothing: one missing function makes this false, and createReverb then leaves the
    // device without reverb. Nothing may be called through the pointers before this has returned
    // true.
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

// ---- Samples and playbacks ----

struct Reverb {
    // True only once both the effect and its slot exist. newVoice, readReverb and close go by this
    // flag and not by the two ids.
    bool available = false;
    ALuint effect = 0;
    ALuint slot = 0;
    // The settings as last asked for. readReverb answers from here, without a query to OpenAL.
    ReverbSettings settings;
};

// One playback: a source bound to its sample's buffer.
class AlVoice final : public BackendVoice {
public:
    // Takes over the source, which the destructor deletes. The data frequency is a divisor in
    // play, so it must not be zero.
    AlVoice(ALuint source, unsigned dataFrequency) : source(source), dataFrequency(dataFrequency) {}
    ~AlVoice() override {
        alSourceStop(source);
        alDeleteSources(1, &source);
    }
    // A copy would delete the same source a second time.
    AlVoice(const AlVoice&) = delete;
    AlVoice& operator=(const AlVoice&) = delete;

    // A paused source counts as sounding. Should the query fail, the initial value stands and the
    // answer is false.
    bool sounding() const override {
        ALint sourceState = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
        return sourceState == AL_PLAYING || sourceState == AL_PAUSED;
    }

    bool play(const SampleInfo& info, const Vector& position, const Vector& velocity,
              const AudioScene& scene) override {
        // Drops any error left by earlier calls, so that the check at the end speaks for this
        // playback alone.
        alGetError();
        // From the stopped state the playback begins at the start of the data; a paused source
        // would go on from where it was held.
        alSourceStop(source);
        // Volume is in percent: 50 becomes a gain of 0.5.
        alSourcef(source, AL_GAIN, static_cast<float>(info.volume) / 100.0f);
        alSourcef(source, AL_REFERENCE_DISTANCE, info.minDistance);
        alSourcef(source, AL_MAX_DISTANCE, info.maxDistance);
        // Taken from the scene at each start. For a playback already under way, applyListener
        // passes on a changed factor.
        alSourcef(source, AL_ROLLOFF_FACTOR, scene.factors.rolloff);
        // Data recorded at 44100 and played at a frequency of 22050 gets a pitch of 0.5: half the
        // speed and an octave lower.
        alSourcef(source, AL_PITCH,
                  static_cast<float>(info.frequency) / static_cast<float>(dataFrequency));
        alSourcei(source, AL_LOOPING, (info.flags & AUDIO_SAMPLE_LOOP) != 0 ? AL_TRUE : AL_FALSE);
        // Placed before it starts, so that the first sound mixed already comes from the right
        // spot.
        place(position, velocity);
        alSourcePlay(source);
        return alGetError() == AL_NO_ERROR;
    }

    // The coordinates go over unchanged, since OpenAL's space is right-handed like the engine's.
    void place(const Vector& position, const Vector& velocity) override {
        alSource3f(source, AL_POSITION, position.x, position.y, position.z);
        alSource3f(source, AL_VELOCITY, velocity.x, velocity.y, velocity.z);
    }

    // The device is paused and resumed as a whole, its sources with it.
    void hold() override {}
    bool resume() override { return true; }

    const ALuint source;

private:
    // The rate of the buffer's data, which a sample's own frequency is a pitch against.
    const unsigned dataFrequency;
};

// Owns one buffer that the sources of all its playbacks share, so a further playback costs a
// source and no second copy of the data. It keeps a reference to the backend's reverb and must not
// outlive the backend.
class AlSample final : public BackendSample {
public:
    AlSample(ALuint buffer, unsigned dataFrequency, const Reverb& reverb)
        : buffer(buffer), dataFrequency(dataFrequency), reverb(reverb) {}
    // OpenAL refuses to delete a buffer that a source still holds, so the sample's voices have to
    // be destroyed before it.
    ~AlSample() override { alDeleteBuffers(1, &buffer); }
    AlSample(const AlSample&) = delete;
    AlSample& operator=(const AlSample&) = delete;

    // Returns null when OpenAL has no further source to give. Otherwise the voice owns the new
    // source, and the buffer stays attached to it for the voice's whole life.
    std::unique_ptr<BackendVoice> newVoice() override {
        ALuint source = 0;
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            return nullptr;
        }
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        // The source is joined to the slot once, on send 0 and unfiltered. Later reverb changes
        // are made in the slot itself and so reach existing sources without touching them.
        if (reverb.available) {
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(reverb.slot), 0,
                       AL_FILTER_NULL);
        }
        return std::make_unique<AlVoice>(source, dataFrequency);
    }

private:
    const ALuint buffer;
    const unsigned dataFrequency;
    // The device's, whose effect slot every new source sends to.
    const Reverb& reverb;
};

// ---- The device ----

class OpenAlBackend final : public AudioBackend {
public:
    explicit OpenAlBackend(AudioOutput output) : output(output) {}

    // Refreshes the stored list that openDevice looks numbers up in. Device numbers therefore
    // refer to the latest listing, and one must have been made before an output device is opened.
    std::vector<std::string> listDevices() override {
        if (output == AudioOutput::Loopback) {
            devices = {{LOOPBACK_DESCRIPTION, ""}};
        } else {
            devices = listOutputDevices();
        }
        std::vector<std::string> descriptions;
        for (const OutputDevice& listed : devices) {
            descriptions.push_back(listed.description);
        }
        return descriptions;
    }

    // The order matters: the context needs the device, and the extensions, listener and reverb
    // need the context to be current. openDevice and createContext undo their own work on failure,
    // so an early return leaves nothing open. A missing reverb does not make the opening fail.
    int open(int number, unsigned frequency, bool, const AudioScene& scene) override {
        if (const int error = openDevice(number, frequency); error != AUDIO_OK) {
            return error;
        }
        if (!createContext(frequency)) {
            return AUDIO_ERROR_DRIVER;
        }
        loadExtensions();
        // The gain is min / (min + rolloff × (distance - min)), with the distance held between the
        // source's minimum and maximum. With a minimum of 1 and a roll-off of 1, a sound 4 units
        // away is heard at 0.25; beyond the maximum it grows no fainter.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        applyListener(scene);
        createReverb();
        // Where pausing is supported the device stays silent until start().
        if (pauseDevice) {
            pauseDevice(device);
        }
        return AUDIO_OK;
    }

    // OpenAL's calls act on whichever context is current, and that is normally shared by the whole
    // process. If other code has switched it, sources and buffers would be sought in the wrong
    // context.
    void makeCurrent() override {
        if (alcGetCurrentContext() != context) {
            alcMakeContextCurrent(context);
        }
    }

    // Samples and voices must be gone before this, as their destructors need the context. The slot
    // goes before the effect while the context is still current; the context is then released,
    // since a current one cannot be destroyed, and the device is closed last.
    void close() override {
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
        listenerPending = false;
        // loadExtensions sets pointers only for extensions it finds, so one kept from this device
        // could be called on a later device that lacks the extension.
        renderSamples = nullptr;
        pauseDevice = nullptr;
        resumeDevice = nullptr;
        deferUpdates = nullptr;
        processUpdates = nullptr;
    }

    void start() override {
        if (resumeDevice) {
            resumeDevice(device);
        }
    }

    // Does nothing for a loopback device, whose silence while stopped comes from renderLoopback.
    void stop() override {
        if (pauseDevice) {
            pauseDevice(device);
        }
    }

    // No value means that the open device has no reverb.
    std::optional<ReverbSettings> readReverb() override {
        if (!reverb.available) {
            return std::nullopt;
        }
        return reverb.settings;
    }

    // Fills in the environment's own decay and damping and leaves the mix as it was. Nothing is
    // heard of it until the settings are handed to setReverb.
    bool chooseEnvironment(int environment, ReverbSettings& settings) override {
        settings.environment = environment;
        settings.decay = ENVIRONMENTS[environment].flDecayTime;
        settings.damping = ENVIRONMENTS[environment].flDecayHFRatio;
        return true;
    }

    // Needs the effect and slot made by createReverb, so it is for devices where readReverb gives
    // a value.
    bool setReverb(const ReverbSettings& settings) override {
        reverb.settings = settings;
        applyReverb();
        return true;
    }

    // OpenAL takes any orientation; it reaches the listener at the next update.
    bool orientListener(const Vector&, const Vector&) override { return true; }

    // Only marks the change. However many come between two updates, the next beginUpdate sends the
    // listener once.
    void listenerChanged(const AudioScene&) override { listenerPending = true; }

    // Deferring comes first, so that the listener and the sources moved before endUpdate take
    // effect together and no half-moved scene is mixed. Without the extension each change takes
    // effect as it is made.
    void beginUpdate(const AudioScene& scene) override {
        if (deferUpdates) {
            deferUpdates();
        }
        if (listenerPending) {
            applyListener(scene);
            listenerPending = false;
        }
    }

    void endUpdate() override {
        if (processUpdates) {
            processUpdates();
        }
    }

    // The data is copied into the buffer, so the sound may be discarded afterwards. The sample is
    // touched only on success; 1000 samples make 2000 bytes.
    int loadSample(MonoSound&& sound, bool, Sample& sample) override {
        const auto byteCount = static_cast<ALsizei>(sound.samples.size() * sizeof(std::int16_t));
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_MONO16, sound.samples.data(), byteCount,
                     static_cast<ALsizei>(sound.frequency));
        // One check covers both the creation of the buffer and its filling. Deleting buffer 0,
        // left when creation failed, has no effect.
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &buffer);
            return AUDIO_ERROR_MEMORY;
        }
        sample.data = std::make_unique<AlSample>(buffer, sound.frequency, reverb);
        return AUDIO_OK;
    }

    // This and the next two are public for renderLoopback, which works on the backend directly.
    const AudioOutput output;
    ALCdevice* device = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;

private:
    // On failure the device is left null. A loopback device ignores the number.
    int openDevice(int number, unsigned frequency) {
        if (output == AudioOutput::Loopback) {
            // Looked up without a device, because these functions are needed before there is one.
            const auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            const auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
                alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            if (!openLoopback || !formatSupported || !renderSamples) {
                return AUDIO_ERROR_DRIVER;
            }
            device = openLoopback(nullptr);
            if (device == nullptr) {
                return AUDIO_ERROR_DRIVER;
            }
            // Asked here so that an unsuitable rate is reported as such; otherwise it would
            // surface only as a driver error from createContext. The format has to agree with the
            // attributes given there.
            if (!formatSupported(device, static_cast<ALCsizei>(frequency), ALC_STEREO_SOFT,
                                 ALC_FLOAT_SOFT)) {
                alcCloseDevice(device);
                device = nullptr;
                return AUDIO_ERROR_FREQUENCY;
            }
            return AUDIO_OK;
        }
        const std::string& name = devices[static_cast<std::size_t>(number)].name;
        // The empty name stored for device 0 becomes null, which asks OpenAL for its default.
        device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
        return device != nullptr ? AUDIO_OK : AUDIO_ERROR_DRIVER;
    }

    // On failure it also closes the device that openDevice opened, so that open can simply return.
    bool createContext(unsigned frequency) {
        std::vector<ALCint> attributes{ALC_FREQUENCY, static_cast<ALCint>(frequency)};
        if (output == AudioOutput::Loopback) {
            // A loopback context cannot be created without its format. Stereo floats are what
            // renderLoopback's buffer holds.
            attributes.insert(attributes.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                                 ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT});
            // Plain stereo panning, so that what is rendered does not depend on the HRTF data
            // sets a system happens to have installed.
            if (alcIsExtensionPresent(device, "ALC_SOFT_HRTF")) {
                attributes.insert(attributes.end(), {ALC_HRTF_SOFT, ALC_FALSE});
            }
        }
        if (alcIsExtensionPresent(device, "ALC_EXT_EFX")) {
            // One send is enough, as newVoice uses send 0 alone.
            attributes.insert(attributes.end(), {ALC_MAX_AUXILIARY_SENDS, 1});
        }
        // The list is made of pairs and ends with a single 0, so nothing may be appended after
        // this.
        attributes.push_back(0);
        context = alcCreateContext(device, attributes.data());
        if (context == nullptr || !alcMakeContextCurrent(context)) {
            if (context != nullptr) {
                alcDestroyContext(context);
                context = nullptr;
            }
            alcCloseDevice(device);
            device = nullptr;
            return false;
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
        // The two functions are used as a pair: updates deferred in beginUpdate are held back
        // until endUpdate processes them.
        if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
            deferUpdates = procedure<LPALDEFERUPDATESSOFT>("alDeferUpdatesSOFT");
            processUpdates = procedure<LPALPROCESSUPDATESSOFT>("alProcessUpdatesSOFT");
        }
    }

    void createReverb() {
        // Starts from a clean state, so that each early return leaves the reverb unavailable.
        reverb = Reverb{};
        if (!alcIsExtensionPresent(device, "ALC_EXT_EFX") || !efx.load()) {
            return;
        }
        alGetError();
        efx.genEffects(1, &reverb.effect);
        // An effect has no reverb properties until its type is set, so this must come before
        // applyReverb.
        efx.effecti(reverb.effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        efx.genSlots(1, &reverb.slot);
        // One check for all three calls above. On failure the reverb is given up, but the device
        // goes on without it.
        if (alGetError() != AL_NO_ERROR) {
            efx.deleteSlots(1, &reverb.slot);
            efx.deleteEffects(1, &reverb.effect);
            reverb = Reverb{};
            return;
        }
        reverb.available = true;
        // Dry until the program asks for an environment's share.
        reverb.settings.decay = ENVIRONMENTS[0].flDecayTime;
        reverb.settings.damping = ENVIRONMENTS[0].flDecayHFRatio;
        applyReverb();
    }

    // Decay, damping and mix come from the settings, the rest from the environment's preset. Every
    // property is written each time, so nothing of the previous environment remains.
    void applyReverb() {
        const ReverbSettings& chosen = reverb.settings;
        const EFXEAXREVERBPROPERTIES& p = ENVIRONMENTS[chosen.environment];
        const ALuint e = reverb.effect;
        efx.effectf(e, AL_EAXREVERB_DENSITY, p.flDensity);
        efx.effectf(e, AL_EAXREVERB_DIFFUSION, p.flDiffusion);
        efx.effectf(e, AL_EAXREVERB_GAIN, p.flGain);
        efx.effectf(e, AL_EAXREVERB_GAINHF, p.flGainHF);
        efx.effectf(e, AL_EAXREVERB_GAINLF, p.flGainLF);
        efx.effectf(e, AL_EAXREVERB_DECAY_TIME, chosen.decay);
        // A damping of 0.05 is sent as 0.1, since OpenAL rejects a value out of range and would
        // keep the old ratio. The stored settings keep the 0.05, and readReverb returns it.
        efx.effectf(e, AL_EAXREVERB_DECAY_HFRATIO, std::max(chosen.damping, MIN_DECAY_HF_RATIO));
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
        // The mix scales the reverb's whole output: at 0 only the direct sound is heard.
        efx.slotf(reverb.slot, AL_EFFECTSLOT_GAIN, chosen.mix);
    }

    void applyListener(const AudioScene& scene) {
        const Listener& l = scene.listener;
        const Factors& factors = scene.factors;
        alListener3f(AL_POSITION, l.position.x, l.position.y, l.position.z);
        alListener3f(AL_VELOCITY, l.velocity.x, l.velocity.y, l.velocity.z);
        // OpenAL expects the front vector first and the top vector after it.
        const ALfloat orientation[6] = {l.front.x, l.front.y, l.front.z, l.top.x, l.top.y, l.top.z};
        alListenerfv(AL_ORIENTATION, orientation);
        alDopplerFactor(factors.doppler);
        // The speed has to be in the scene's units: a distance factor of 0.5 gives 686.6 units per
        // second. The factor must not be zero.
        alSpeedOfSound(SPEED_OF_SOUND / factors.distance);
        // OpenAL's roll-off is each source's own. Every playback of this layer is one of ours.
        for (const Sample& sample : scene.samples) {
            // Reaches playbacks already started, which took the old factor in play. The cast holds
            // because this backend's samples make only AlVoice objects; each voice must have its
            // output.
            for (const Voice& voice : sample.voices) {
                alSourcef(static_cast<const AlVoice&>(*voice.output).source, AL_ROLLOFF_FACTOR,
                          factors.rolloff);
            }
        }
    }

    std::vector<OutputDevice> devices;
    ALCcontext* context = nullptr;
    // The listener and the factors wait for BASS_Apply3D.
    bool listenerPending = false;
    Efx efx;
    // Samples keep a reference to this object, so it is reset by assignment and stays in place
    // across close and open.
    Reverb reverb;
    // These four stay null where the extension is absent, and each call tests for that first.
    LPALCDEVICEPAUSESOFT pauseDevice = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice = nullptr;
    LPALDEFERUPDATESSOFT deferUpdates = nullptr;
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;
};

} // namespace

OpenAlAudio::OpenAlAudio(AudioOutput output)
    : AudioLayer(std::make_unique<OpenAlBackend>(output)) {}

// ---- Loopback rendering ----

bool OpenAlAudio::renderLoopback(float* stereo, int frameCount) {
    // The cast holds because the constructor gives the layer no other kind of backend.
    auto& openAl = static_cast<OpenAlBackend&>(backend());
    // On refusal the caller's buffer is left untouched. A count of 0 is accepted.
    if (openAl.output != AudioOutput::Loopback || !ready() || frameCount < 0) {
        return false;
    }
    if (!scene().started) {
        // Two floats to a frame: 480 frames fill 960. Nothing is rendered while stopped, so the
        // playbacks keep their positions.
        std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frameCount), 0.0f);
        return true;
    }
    // A loopback device's time moves on only through this call: 480 frames at 48000 advance every
    // playing source by 10 ms.
    openAl.renderSamples(openAl.device, stereo, frameCount);
    return true;
}
