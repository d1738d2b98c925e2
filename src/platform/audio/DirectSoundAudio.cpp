// The audio layer on DirectSound 3D: device enumeration, EAX reverb through the property set,
// secondary buffers as voices, and the layer's calls on top of AudioCore's bookkeeping.
#include "platform/audio/DirectSoundAudio.h"

#include "platform/audio/AudioCore.h"
#include "platform/audio/WavFile.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dsound.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int ENVIRONMENT_COUNT = 26;
// DirectSound volumes are attenuations in hundredths of a decibel.
constexpr double HUNDREDTHS_PER_DECADE = 2000.0;

// EAX's reverb (its first version, whose four settings are the layer's: environment, mix,
// decay and damping), reached through the property set of a 3D buffer on a device that has it.
const GUID EAX_REVERB_PROPERTIES = {
    0x4a4e6fc1, 0xc341, 0x11d1, {0xb7, 0x3a, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
constexpr ULONG EAX_ALL = 0;
constexpr ULONG EAX_ENVIRONMENT = 1;

// ---- EAX and devices ----

struct EaxReverb {
    std::uint32_t environment = 0;
    float mix = 0.0f;
    float decay = 0.0f;
    float damping = 0.0f;
};

// Holds one reference to a COM object and releases it.
template <typename T> class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    // For the calls that hand out a new reference.
    T** out() {
        reset();
        return &object;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    void reset() {
        if (object != nullptr) {
            object->Release();
            object = nullptr;
        }
    }

private:
    T* object = nullptr;
};

struct OutputDevice {
    std::string description;
    // Null for the primary sound driver, which is opened as the system's default.
    bool hasGuid = false;
    GUID guid{};
};

BOOL CALLBACK addDevice(GUID* guid, const char* description, const char*, void* context) {
    auto& devices = *static_cast<std::vector<OutputDevice>*>(context);
    OutputDevice device;
    device.description = description != nullptr ? description : "";
    if (guid != nullptr) {
        device.hasGuid = true;
        device.guid = *guid;
    }
    devices.push_back(device);
    return TRUE;
}

// ---- Conversions and buffers ----

// Into DirectSound's left-handed space.
D3DVECTOR mirrored(const Vector& v) {
    return {v.x, v.y, -v.z};
}

LONG attenuation(int volume) {
    if (volume <= 0) {
        return DSBVOLUME_MIN;
    }
    const double hundredths = HUNDREDTHS_PER_DECADE * std::log10(volume / 100.0);
    return static_cast<LONG>(std::lround(std::max(hundredths, double{DSBVOLUME_MIN})));
}

WAVEFORMATEX monoFormat(unsigned frequency) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = frequency;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = frequency * 2;
    return format;
}

// Copies the sound into a buffer at least as large (the rest is silence).
bool fill(IDirectSoundBuffer* buffer, const std::vector<std::int16_t>& samples) {
    void* first = nullptr;
    void* second = nullptr;
    DWORD firstBytes = 0;
    DWORD secondBytes = 0;
    HRESULT result =
        buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    if (result == DSERR_BUFFERLOST) {
        buffer->Restore();
        result =
            buffer->Lock(0, 0, &first, &firstBytes, &second, &secondBytes, DSBLOCK_ENTIREBUFFER);
    }
    if (FAILED(result)) {
        return false;
    }
    const std::size_t bytes = std::min<std::size_t>(samples.size() * 2, firstBytes);
    std::memcpy(first, samples.data(), bytes);
    std::memset(static_cast<char*>(first) + bytes, 0, firstBytes - bytes);
    buffer->Unlock(first, firstBytes, second, secondBytes);
    return true;
}

// ---- Records ----

// One playback of a sample: a sound buffer (the sample's own or a duplicate of it) and the
// channel handle of the play now on it.
struct Voice {
    ComRef<IDirectSoundBuffer> buffer;
    ComRef<IDirectSound3DBuffer> buffer3d;
    unsigned handle = 0;
    // Play counter when the current play started: the smallest has played longest.
    unsigned long long started = 0;
    Vector position;
    Vector velocity;
    // Set by BASS_ChannelSet3DPosition, handed to DirectSound at BASS_Apply3D.
    bool changed = false;
    // Played while the output was stopped, or paused by BASS_Stop: it sounds from BASS_Start.
    bool waiting = false;
    bool looping = false;
};

struct LoadedSample {
    unsigned handle = 0;
    // Kept to fill the buffer again should the system take its memory back.
    std::vector<std::int16_t> samples;
    SampleInfo info;
    // The first voice holds the sample's own buffer; later ones are duplicates of it.
    std::vector<Voice> voices;
};

struct Listener {
    Vector position;
    Vector velocity;
    Vector front{0.0f, 0.0f, -1.0f};
    Vector top{0.0f, 1.0f, 0.0f};
};

struct Reverb {
    bool available = false;
    // A silent 3D buffer that carries the device's EAX property set.
    ComRef<IDirectSoundBuffer> buffer;
    ComRef<IKsPropertySet> properties;
    // What the last change asked for, in case the driver does not report its settings back.
    EaxReverb settings;
};

} // namespace

// ---- The state behind one instance ----

struct DirectSoundAudio::State : AudioCore {
    HWND window = nullptr;
    bool devicesListed = false;
    std::vector<OutputDevice> devices;

    ComRef<IDirectSound8> device;
    ComRef<IDirectSoundBuffer> primary;
    ComRef<IDirectSound3DListener> listener3d;
    bool threeD = false;
    bool started = false;
    std::vector<LoadedSample> samples;
    Listener listener;
    Reverb reverb;

    bool ready() { return device || fail(AUDIO_ERROR_INIT); }

    void listDevices() {
        if (devicesListed) {
            return;
        }
        devicesListed = true;
        if (FAILED(DirectSoundEnumerateA(addDevice, &devices))) {
            devices.clear();
        }
    }

    static bool sounding(const Voice& voice) {
        DWORD status = 0;
        return SUCCEEDED(voice.buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
    }

    static bool playing(const Voice& voice) {
        return voice.handle != 0 && (voice.waiting || sounding(voice));
    }

    bool open(int number, unsigned frequency) {
        const OutputDevice& chosen = devices[static_cast<std::size_t>(number)];
        if (FAILED(DirectSoundCreate8(chosen.hasGuid ? &chosen.guid : nullptr, device.out(),
                                      nullptr))) {
            device.reset();
            return fail(AUDIO_ERROR_DRIVER);
        }
        // The priority level lets the primary buffer take the mixing rate asked for.
        HWND owner = window != nullptr ? window : GetDesktopWindow();
        DSBUFFERDESC description{};
        description.dwSize = sizeof description;
        description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        if (FAILED(device->SetCooperativeLevel(owner, DSSCL_PRIORITY)) ||
            FAILED(device->CreateSoundBuffer(&description, primary.out(), nullptr))) {
            primary.reset();
            device.reset();
            return fail(AUDIO_ERROR_DRIVER);
        }
        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 2;
        format.nSamplesPerSec = frequency;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = frequency * 4;
        // A device that cannot mix at this rate mixes at its own; the sound is the same.
        primary->SetFormat(&format);
        if (FAILED(primary->QueryInterface(IID_IDirectSound3DListener, listener3d.outVoid()))) {
            listener3d.reset();
        }
        return true;
    }

    // A buffer for the sound, with every control a play sets; 3D when the sample is.
    HRESULT createBuffer(const MonoSound& sound, bool positioned, ComRef<IDirectSoundBuffer>& out) {
        WAVEFORMATEX format = monoFormat(sound.frequency);
        DSBUFFERDESC description{};
        description.dwSize = sizeof description;
        description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLFREQUENCY | DSBCAPS_GLOBALFOCUS |
                              DSBCAPS_GETCURRENTPOSITION2;
        if (positioned) {
            description.dwFlags |= DSBCAPS_CTRL3D;
        }
        // A sound of a single sample frame is padded with silence to the smallest buffer.
        description.dwBufferBytes =
            std::max<DWORD>(static_cast<DWORD>(sound.samples.size() * 2), DSBSIZE_MIN);
        description.lpwfxFormat = &format;
        // guid3DAlgorithm stays zero: the system's default way of placing 3D sounds.
        return device->CreateSoundBuffer(&description, out.out(), nullptr);
    }

    void createReverb() {
        reverb = Reverb{};
        MonoSound silence;
        silence.frequency = 22050;
        silence.samples.assign(1024, 0);
        if (FAILED(createBuffer(silence, true, reverb.buffer)) ||
            FAILED(
                reverb.buffer->QueryInterface(IID_IKsPropertySet, reverb.properties.outVoid()))) {
            reverb = Reverb{};
            return;
        }
        ULONG support = 0;
        const ULONG both = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        if (FAILED(reverb.properties->QuerySupport(EAX_REVERB_PROPERTIES, EAX_ALL, &support)) ||
            (support & both) != both) {
            reverb = Reverb{};
            return;
        }
        reverb.available = true;
        // Dry until the program asks for an environment's share.
        EaxReverb settings = readReverb();
        settings.mix = 0.0f;
        writeReverb(settings);
    }

    EaxReverb readReverb() {
        EaxReverb settings = reverb.settings;
        ULONG returned = 0;
        if (FAILED(reverb.properties->Get(EAX_REVERB_PROPERTIES, EAX_ALL, nullptr, 0, &settings,
                                          sizeof settings, &returned)) ||
            returned < sizeof settings) {
            return reverb.settings;
        }
        return settings;
    }

    bool writeReverb(EaxReverb settings) {
        if (FAILED(reverb.properties->Set(EAX_REVERB_PROPERTIES, EAX_ALL, nullptr, 0, &settings,
                                          sizeof settings))) {
            return false;
        }
        reverb.settings = settings;
        return true;
    }

    void applyListener() {
        const D3DVECTOR position = mirrored(listener.position);
        const D3DVECTOR velocity = mirrored(listener.velocity);
        listener3d->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        listener3d->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
    }

    bool applyOrientation(const Vector& front, const Vector& top) {
        const D3DVECTOR f = mirrored(front);
        const D3DVECTOR t = mirrored(top);
        return SUCCEEDED(listener3d->SetOrientation(f.x, f.y, f.z, t.x, t.y, t.z, DS3D_DEFERRED));
    }

    static void placeVoice(Voice& voice, DWORD when) {
        const D3DVECTOR position = mirrored(voice.position);
        const D3DVECTOR velocity = mirrored(voice.velocity);
        voice.buffer3d->SetPosition(position.x, position.y, position.z, when);
        voice.buffer3d->SetVelocity(velocity.x, velocity.y, velocity.z, when);
        voice.changed = false;
    }

    bool addVoice(LoadedSample& sample) {
        Voice voice;
        if (FAILED(device->DuplicateSoundBuffer(sample.voices.front().buffer.get(),
                                                voice.buffer.out())) ||
            FAILED(
                voice.buffer->QueryInterface(IID_IDirectSound3DBuffer, voice.buffer3d.outVoid()))) {
            return false;
        }
        sample.voices.push_back(std::move(voice));
        return true;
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
            return addVoice(sample) ? &sample.voices.back() : nullptr;
        }
        return voiceToTakeOver(sample.voices, sample.info.flags, listener.position);
    }

    // Starts a voice's buffer from where it is; a buffer whose memory the system took back is
    // filled again first.
    static bool start(Voice& voice, const LoadedSample& sample) {
        const DWORD flags = voice.looping ? DSBPLAY_LOOPING : 0;
        HRESULT result = voice.buffer->Play(0, 0, flags);
        if (result == DSERR_BUFFERLOST) {
            voice.buffer->Restore();
            if (!fill(voice.buffer.get(), sample.samples)) {
                return false;
            }
            result = voice.buffer->Play(0, 0, flags);
        }
        return SUCCEEDED(result);
    }

    void release() {
        // Buffers go before the device that made them.
        samples.clear();
        reverb = Reverb{};
        listener3d.reset();
        primary.reset();
        device.reset();
        threeD = false;
        started = false;
        listener = Listener{};
    }
};

// ---- Device and output ----

DirectSoundAudio::DirectSoundAudio() : state(std::make_unique<State>()) {}

DirectSoundAudio::~DirectSoundAudio() {
    if (state->device) {
        state->release();
    }
}

void DirectSoundAudio::setWindow(void* window) {
    state->window = static_cast<HWND>(window);
}

bool DirectSoundAudio::BASS_GetDeviceDescription(int device, std::string& description) {
    state->listDevices();
    return describeDevice(*state, state->devices, device, description);
}

bool DirectSoundAudio::BASS_Init(int device, unsigned frequency, unsigned flags) {
    State& s = *state;
    s.listDevices();
    if (const int error =
            initError(static_cast<bool>(s.device), device, s.devices.size(), frequency);
        error != AUDIO_OK) {
        return s.fail(error);
    }
    if (!s.open(device, frequency)) {
        return false;
    }
    if ((flags & AUDIO_DEVICE_3D) != 0) {
        if (!s.listener3d) {
            s.release();
            return s.fail(AUDIO_ERROR_NO_3D);
        }
        s.threeD = true;
        s.applyListener();
        s.applyOrientation(s.listener.front, s.listener.top);
        s.listener3d->CommitDeferredSettings();
    }
    s.createReverb();
    // The output starts with BASS_Start.
    s.started = false;
    return s.ok();
}

bool DirectSoundAudio::BASS_Free() {
    if (!state->ready()) {
        return false;
    }
    state->release();
    return state->ok();
}

bool DirectSoundAudio::BASS_Start() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    // The primary buffer plays on through silence, so that a sound starts without delay.
    s.primary->Play(0, 0, DSBPLAY_LOOPING);
    for (LoadedSample& sample : s.samples) {
        for (Voice& voice : sample.voices) {
            if (!voice.waiting) {
                continue;
            }
            voice.waiting = false;
            if (!State::start(voice, sample)) {
                voice.handle = 0;
            }
        }
    }
    s.started = true;
    return s.ok();
}

bool DirectSoundAudio::BASS_Stop() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    // A stopped buffer keeps its place: the next start goes on from there.
    for (LoadedSample& sample : s.samples) {
        for (Voice& voice : sample.voices) {
            if (voice.handle != 0 && State::sounding(voice)) {
                voice.buffer->Stop();
                voice.waiting = true;
            }
        }
    }
    s.primary->Stop();
    s.started = false;
    return s.ok();
}

unsigned DirectSoundAudio::BASS_GetVersion() {
    state->ok();
    return AUDIO_VERSION;
}

// ---- Reverb and the listener ----

bool DirectSoundAudio::BASS_GetEAXParameters(int* environment, float* mix, float* decay,
                                             float* damping) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.reverb.available) {
        return s.fail(AUDIO_ERROR_NO_EAX);
    }
    const EaxReverb settings = s.readReverb();
    reportReverb(static_cast<int>(settings.environment), settings.mix, settings.decay,
                 settings.damping, environment, mix, decay, damping);
    return s.ok();
}

bool DirectSoundAudio::BASS_SetEAXParameters(int environment, float mix, float decay,
                                             float damping) {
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
    EaxReverb settings = s.readReverb();
    // A new environment brings its own decay and damping unless they are given too; the driver
    // knows them, so it is asked after choosing the environment alone.
    if (environment >= 0) {
        auto chosen = static_cast<std::uint32_t>(environment);
        if (FAILED(s.reverb.properties->Set(EAX_REVERB_PROPERTIES, EAX_ENVIRONMENT, nullptr, 0,
                                            &chosen, sizeof chosen))) {
            return s.fail(AUDIO_ERROR_UNKNOWN);
        }
        const float keptMix = settings.mix;
        settings = s.readReverb();
        settings.environment = chosen;
        settings.mix = keptMix;
    }
    if (mix >= 0.0f) {
        settings.mix = mix;
    }
    if (decay >= 0.0f) {
        settings.decay = decay;
    }
    if (damping >= 0.0f) {
        settings.damping = damping;
    }
    return s.writeReverb(settings) ? s.ok() : s.fail(AUDIO_ERROR_UNKNOWN);
}

bool DirectSoundAudio::BASS_Set3DFactors(float distance, float rolloff, float doppler) {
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
        s.listener3d->SetDistanceFactor(distance, DS3D_DEFERRED);
    }
    if (rolloff >= 0.0f) {
        s.listener3d->SetRolloffFactor(rolloff, DS3D_DEFERRED);
    }
    if (doppler >= 0.0f) {
        s.listener3d->SetDopplerFactor(doppler, DS3D_DEFERRED);
    }
    return s.ok();
}

bool DirectSoundAudio::BASS_Set3DPosition(const Vector* position, const Vector* velocity,
                                          const Vector* front, const Vector* top) {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.threeD) {
        return s.fail(AUDIO_ERROR_NO_3D);
    }
    if (front != nullptr || top != nullptr) {
        const Vector newFront = front != nullptr ? *front : s.listener.front;
        const Vector newTop = top != nullptr ? *top : s.listener.top;
        // DirectSound refuses a front and top that give no direction; the listener then keeps
        // the ones it had.
        if (!s.applyOrientation(newFront, newTop)) {
            return s.fail(AUDIO_ERROR_ILLEGAL_PARAMETER);
        }
        s.listener.front = newFront;
        s.listener.top = newTop;
    }
    if (position != nullptr) {
        s.listener.position = *position;
    }
    if (velocity != nullptr) {
        s.listener.velocity = *velocity;
    }
    s.applyListener();
    return s.ok();
}

bool DirectSoundAudio::BASS_Apply3D() {
    State& s = *state;
    if (!s.ready()) {
        return false;
    }
    if (!s.threeD) {
        return s.fail(AUDIO_ERROR_NO_3D);
    }
    for (LoadedSample& sample : s.samples) {
        for (Voice& voice : sample.voices) {
            if (voice.changed) {
                State::placeVoice(voice, DS3D_DEFERRED);
            }
        }
    }
    // Everything changed since the last apply reaches the mixer in the same update.
    s.listener3d->CommitDeferredSettings();
    return s.ok();
}

// ---- Samples and channels ----

unsigned DirectSoundAudio::BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset,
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
    const bool positioned = (flags & AUDIO_SAMPLE_3D) != 0;
    MonoSound sound;
    if (const int error = loadWav(fromMemory, file, offset, length, sound); error != AUDIO_OK) {
        s.fail(error);
        return 0;
    }
    Voice first;
    const HRESULT created = s.createBuffer(sound, positioned, first.buffer);
    if (FAILED(created)) {
        s.fail(created == DSERR_OUTOFMEMORY ? AUDIO_ERROR_MEMORY
               : created == DSERR_BADFORMAT ? AUDIO_ERROR_FORMAT
                                            : AUDIO_ERROR_UNKNOWN);
        return 0;
    }
    if (!fill(first.buffer.get(), sound.samples) ||
        (positioned && FAILED(first.buffer->QueryInterface(IID_IDirectSound3DBuffer,
                                                           first.buffer3d.outVoid())))) {
        s.fail(AUDIO_ERROR_MEMORY);
        return 0;
    }
    LoadedSample sample;
    sample.handle = s.nextHandle++;
    sample.info.frequency = sound.frequency;
    sample.info.flags = flags;
    sample.info.length = static_cast<unsigned>(sound.samples.size() * 2);
    sample.info.maxPlaybacks = static_cast<int>(maxPlaybacks);
    sample.samples = std::move(sound.samples);
    sample.voices.push_back(std::move(first));
    s.samples.push_back(std::move(sample));
    s.ok();
    return s.samples.back().handle;
}

bool DirectSoundAudio::BASS_SampleGetInfo(unsigned sample, SampleInfo& info) {
    State& s = *state;
    return s.ready() && getSampleInfo(s, s.samples, sample, info);
}

bool DirectSoundAudio::BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) {
    State& s = *state;
    return s.ready() && setSampleInfo(s, s.samples, sample, info);
}

unsigned DirectSoundAudio::BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector*,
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
    IDirectSoundBuffer* buffer = voice->buffer.get();
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    buffer->SetVolume(attenuation(info.volume));
    buffer->SetFrequency(info.frequency);
    voice->buffer3d->SetMinDistance(info.minDistance, DS3D_IMMEDIATE);
    voice->buffer3d->SetMaxDistance(info.maxDistance, DS3D_IMMEDIATE);
    voice->position = position != nullptr ? *position : Vector{};
    voice->velocity = velocity != nullptr ? *velocity : Vector{};
    State::placeVoice(*voice, DS3D_IMMEDIATE);
    voice->looping = (info.flags & AUDIO_SAMPLE_LOOP) != 0;
    voice->waiting = !s.started;
    if (s.started && !State::start(*voice, *loaded)) {
        voice->handle = 0;
        s.fail(AUDIO_ERROR_UNKNOWN);
        return 0;
    }
    return s.played(*voice);
}

int DirectSoundAudio::BASS_ChannelIsActive(unsigned channel) {
    State& s = *state;
    if (!s.ready()) {
        return AUDIO_CHANNEL_STOPPED;
    }
    return channelActivity(s, s.samples, channel, State::playing);
}

bool DirectSoundAudio::BASS_ChannelSet3DPosition(unsigned channel, const Vector* position,
                                                 const Vector*, const Vector* velocity) {
    State& s = *state;
    return s.ready() && setChannelPosition(s, s.samples, channel, position, velocity);
}

int DirectSoundAudio::BASS_ErrorGetCode() {
    return state->error;
}
