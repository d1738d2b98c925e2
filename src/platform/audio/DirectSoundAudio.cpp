// The audio layer's backend on DirectSound 3D: device enumeration, EAX reverb through the
// property set, secondary buffers as playbacks, and the device's hooks.
#include "platform/audio/DirectSoundAudio.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <dsound.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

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

// ---- Samples and playbacks ----

// One playback: a sound buffer, the sample's own or a duplicate of it.
class DsVoice final : public BackendVoice {
public:
    DsVoice(ComRef<IDirectSoundBuffer> buffer, ComRef<IDirectSound3DBuffer> buffer3d,
            const std::vector<std::int16_t>& samples)
        : buffer(std::move(buffer)), buffer3d(std::move(buffer3d)), samples(samples) {}

    bool sounding() const override { return waiting || bufferPlaying(); }

    bool play(const SampleInfo& info, const Vector& position, const Vector& velocity,
              const AudioScene& scene) override {
        buffer->Stop();
        buffer->SetCurrentPosition(0);
        buffer->SetVolume(attenuation(info.volume));
        buffer->SetFrequency(info.frequency);
        buffer3d->SetMinDistance(info.minDistance, DS3D_IMMEDIATE);
        buffer3d->SetMaxDistance(info.maxDistance, DS3D_IMMEDIATE);
        placeAt(position, velocity, DS3D_IMMEDIATE);
        looping = (info.flags & AUDIO_SAMPLE_LOOP) != 0;
        // Played while the output is stopped, it sounds from BASS_Start.
        waiting = !scene.started;
        return waiting || start();
    }

    void place(const Vector& position, const Vector& velocity) override {
        placeAt(position, velocity, DS3D_DEFERRED);
    }

    // A stopped buffer keeps its place: the next start goes on from there.
    void hold() override {
        if (bufferPlaying()) {
            buffer->Stop();
            waiting = true;
        }
    }

    bool resume() override {
        if (!waiting) {
            return true;
        }
        waiting = false;
        return start();
    }

    IDirectSoundBuffer* soundBuffer() const { return buffer.get(); }

private:
    bool bufferPlaying() const {
        DWORD status = 0;
        return SUCCEEDED(buffer->GetStatus(&status)) && (status & DSBSTATUS_PLAYING) != 0;
    }

    // Starts the buffer from where it is; a buffer whose memory the system took back is filled
    // again first.
    bool start() {
        const DWORD flags = looping ? DSBPLAY_LOOPING : 0;
        HRESULT result = buffer->Play(0, 0, flags);
        if (result == DSERR_BUFFERLOST) {
            buffer->Restore();
            if (!fill(buffer.get(), samples)) {
                return false;
            }
            result = buffer->Play(0, 0, flags);
        }
        return SUCCEEDED(result);
    }

    void placeAt(const Vector& position, const Vector& velocity, DWORD when) {
        const D3DVECTOR p = mirrored(position);
        const D3DVECTOR v = mirrored(velocity);
        buffer3d->SetPosition(p.x, p.y, p.z, when);
        buffer3d->SetVelocity(v.x, v.y, v.z, when);
    }

    ComRef<IDirectSoundBuffer> buffer;
    ComRef<IDirectSound3DBuffer> buffer3d;
    // The sample's sound, kept by the sample, to fill the buffer again.
    const std::vector<std::int16_t>& samples;
    // Played while the output was stopped, or held by BASS_Stop: it sounds from BASS_Start.
    bool waiting = false;
    bool looping = false;
};

class DsSample final : public BackendSample {
public:
    DsSample(IDirectSound8& device, std::vector<std::int16_t> samples)
        : device(device), samples(std::move(samples)) {}

    // The playback the sample starts with, on its own buffer, which later ones duplicate.
    std::unique_ptr<DsVoice> firstVoice(ComRef<IDirectSoundBuffer> buffer,
                                        ComRef<IDirectSound3DBuffer> buffer3d) {
        auto voice = std::make_unique<DsVoice>(std::move(buffer), std::move(buffer3d), samples);
        original = voice->soundBuffer();
        return voice;
    }

    std::unique_ptr<BackendVoice> newVoice() override {
        ComRef<IDirectSoundBuffer> buffer;
        ComRef<IDirectSound3DBuffer> buffer3d;
        if (FAILED(device.DuplicateSoundBuffer(original, buffer.out())) ||
            FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, buffer3d.outVoid()))) {
            return nullptr;
        }
        return std::make_unique<DsVoice>(std::move(buffer), std::move(buffer3d), samples);
    }

private:
    // The device outlives its samples.
    IDirectSound8& device;
    // Kept to fill a buffer again should the system take its memory back.
    const std::vector<std::int16_t> samples;
    // Held by the first playback, which lasts as long as the sample.
    IDirectSoundBuffer* original = nullptr;
};

struct Reverb {
    bool available = false;
    // A silent 3D buffer that carries the device's EAX property set.
    ComRef<IDirectSoundBuffer> buffer;
    ComRef<IKsPropertySet> properties;
    // What the last change asked for, in case the driver does not report its settings back.
    EaxReverb settings;
};

ReverbSettings fromEax(const EaxReverb& eax) {
    return {static_cast<int>(eax.environment), eax.mix, eax.decay, eax.damping};
}

// ---- The device ----

class DirectSoundBackend final : public AudioBackend {
public:
    std::vector<std::string> listDevices() override {
        if (FAILED(DirectSoundEnumerateA(addDevice, &devices))) {
            devices.clear();
        }
        std::vector<std::string> descriptions;
        for (const OutputDevice& listed : devices) {
            descriptions.push_back(listed.description);
        }
        return descriptions;
    }

    int open(int number, unsigned frequency, bool threeD, const AudioScene& scene) override {
        if (!openDevice(number, frequency)) {
            return AUDIO_ERROR_DRIVER;
        }
        if (threeD) {
            if (!listener3d) {
                close();
                return AUDIO_ERROR_NO_3D;
            }
            placeListener(scene.listener);
            orientListener(scene.listener.front, scene.listener.top);
            listener3d->CommitDeferredSettings();
        }
        createReverb();
        return AUDIO_OK;
    }

    // DirectSound has no current device: every call names its own.
    void makeCurrent() override {}

    void close() override {
        reverb = Reverb{};
        listener3d.reset();
        primary.reset();
        device.reset();
    }

    // The primary buffer plays on through silence, so that a sound starts without delay.
    void start() override { primary->Play(0, 0, DSBPLAY_LOOPING); }

    void stop() override { primary->Stop(); }

    std::optional<ReverbSettings> readReverb() override {
        if (!reverb.available) {
            return std::nullopt;
        }
        return fromEax(queryReverb());
    }

    // The driver knows each environment's decay and damping, so it is asked after choosing the
    // environment alone.
    bool chooseEnvironment(int environment, ReverbSettings& settings) override {
        auto chosen = static_cast<std::uint32_t>(environment);
        if (FAILED(reverb.properties->Set(EAX_REVERB_PROPERTIES, EAX_ENVIRONMENT, nullptr, 0,
                                          &chosen, sizeof chosen))) {
            return false;
        }
        const float keptMix = settings.mix;
        settings = fromEax(queryReverb());
        settings.environment = environment;
        settings.mix = keptMix;
        return true;
    }

    bool setReverb(const ReverbSettings& settings) override {
        EaxReverb eax{static_cast<std::uint32_t>(settings.environment), settings.mix,
                      settings.decay, settings.damping};
        if (FAILED(reverb.properties->Set(EAX_REVERB_PROPERTIES, EAX_ALL, nullptr, 0, &eax,
                                          sizeof eax))) {
            return false;
        }
        reverb.settings = eax;
        return true;
    }

    // DirectSound refuses a front and top that give no direction.
    bool orientListener(const Vector& front, const Vector& top) override {
        const D3DVECTOR f = mirrored(front);
        const D3DVECTOR t = mirrored(top);
        return SUCCEEDED(listener3d->SetOrientation(f.x, f.y, f.z, t.x, t.y, t.z, DS3D_DEFERRED));
    }

    void listenerChanged(const AudioScene& scene) override {
        placeListener(scene.listener);
        listener3d->SetDistanceFactor(scene.factors.distance, DS3D_DEFERRED);
        listener3d->SetRolloffFactor(scene.factors.rolloff, DS3D_DEFERRED);
        listener3d->SetDopplerFactor(scene.factors.doppler, DS3D_DEFERRED);
    }

    // Every change waits in DirectSound's deferred settings until the commit.
    void beginUpdate(const AudioScene&) override {}

    void endUpdate() override { listener3d->CommitDeferredSettings(); }

    int loadSample(MonoSound&& sound, bool positioned, Sample& sample) override {
        ComRef<IDirectSoundBuffer> buffer;
        const HRESULT created = createBuffer(sound, positioned, buffer);
        if (FAILED(created)) {
            return created == DSERR_OUTOFMEMORY ? AUDIO_ERROR_MEMORY
                   : created == DSERR_BADFORMAT ? AUDIO_ERROR_FORMAT
                                                : AUDIO_ERROR_UNKNOWN;
        }
        ComRef<IDirectSound3DBuffer> buffer3d;
        if (!fill(buffer.get(), sound.samples) ||
            (positioned &&
             FAILED(buffer->QueryInterface(IID_IDirectSound3DBuffer, buffer3d.outVoid())))) {
            return AUDIO_ERROR_MEMORY;
        }
        auto data = std::make_unique<DsSample>(*device.get(), std::move(sound.samples));
        Voice first;
        first.output = data->firstVoice(std::move(buffer), std::move(buffer3d));
        sample.data = std::move(data);
        sample.voices.push_back(std::move(first));
        return AUDIO_OK;
    }

    HWND window = nullptr;

private:
    bool openDevice(int number, unsigned frequency) {
        const OutputDevice& chosen = devices[static_cast<std::size_t>(number)];
        if (FAILED(DirectSoundCreate8(chosen.hasGuid ? &chosen.guid : nullptr, device.out(),
                                      nullptr))) {
            device.reset();
            return false;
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
            return false;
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
        ReverbSettings settings = fromEax(queryReverb());
        settings.mix = 0.0f;
        setReverb(settings);
    }

    EaxReverb queryReverb() {
        EaxReverb settings = reverb.settings;
        ULONG returned = 0;
        if (FAILED(reverb.properties->Get(EAX_REVERB_PROPERTIES, EAX_ALL, nullptr, 0, &settings,
                                          sizeof settings, &returned)) ||
            returned < sizeof settings) {
            return reverb.settings;
        }
        return settings;
    }

    void placeListener(const Listener& listener) {
        const D3DVECTOR position = mirrored(listener.position);
        const D3DVECTOR velocity = mirrored(listener.velocity);
        listener3d->SetPosition(position.x, position.y, position.z, DS3D_DEFERRED);
        listener3d->SetVelocity(velocity.x, velocity.y, velocity.z, DS3D_DEFERRED);
    }

    std::vector<OutputDevice> devices;
    ComRef<IDirectSound8> device;
    ComRef<IDirectSoundBuffer> primary;
    ComRef<IDirectSound3DListener> listener3d;
    Reverb reverb;
};

} // namespace

DirectSoundAudio::DirectSoundAudio() : AudioLayer(std::make_unique<DirectSoundBackend>()) {}

void DirectSoundAudio::setWindow(void* window) {
    static_cast<DirectSoundBackend&>(backend()).window = static_cast<HWND>(window);
}
