// The audio layer's calls, written once over whichever sound system plays the sound. AudioLayer
// does what every call does alike: the ready check, the checks of its parameters, the error code
// of the last call, the handles, the table of samples and their playbacks with the choice of the
// playback a new play goes to, and the listener's settings. What only the sound system can do it
// asks of an AudioBackend (open, start, reverb, listener, updates, loading) and of the sample and
// playback objects the backend makes. OpenAlAudio and DirectSoundAudio are the two backends.
#pragma once

#include "platform/audio/Audio.h"
#include "platform/audio/WavFile.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The reverb environments, 0 … 25 (generic, padded cell, room, bathroom, … psychotic).
inline constexpr int ENVIRONMENT_COUNT = 26;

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

struct ReverbSettings {
    int environment = 0;
    float mix = 0.0f;
    float decay = 0.0f;
    float damping = 0.0f;
};

struct AudioScene;

// One playback of a sample in the sound system.
class BackendVoice {
public:
    virtual ~BackendVoice() = default;

    // True while the playback sounds, or waits for the output to start to sound.
    virtual bool sounding() const = 0;
    // Starts the sample from its beginning with its settings, at the place given.
    virtual bool play(const SampleInfo& info, const Vector& position, const Vector& velocity,
                      const AudioScene& scene) = 0;
    // Moves the playback to its new place, which takes effect at the backend's endUpdate.
    virtual void place(const Vector& position, const Vector& velocity) = 0;
    // BASS_Stop holds a playback that sounds and BASS_Start resumes it; false when it cannot
    // go on.
    virtual void hold() = 0;
    virtual bool resume() = 0;
};

// A sample's sound data in the sound system.
class BackendSample {
public:
    virtual ~BackendSample() = default;

    // A further playback of the sample; null when the sound system has none to give.
    virtual std::unique_ptr<BackendVoice> newVoice() = 0;
};

struct Voice {
    std::unique_ptr<BackendVoice> output;
    // The channel of the play now on it; 0 before its first play or after a play that failed.
    unsigned handle = 0;
    // Play counter when the current play started: the smallest has played longest.
    unsigned long long started = 0;
    Vector position;
    Vector velocity;
    // Set by BASS_ChannelSet3DPosition, handed to the backend at BASS_Apply3D.
    bool changed = false;
};

struct Sample {
    unsigned handle = 0;
    SampleInfo info;
    // Before the voices, so that the voices made from it go first.
    std::unique_ptr<BackendSample> data;
    std::vector<Voice> voices;
};

// The layer's record of the open output, which the backend reads and the layer alone changes.
struct AudioScene {
    bool threeD = false;
    bool started = false;
    Listener listener;
    Factors factors;
    std::vector<Sample> samples;
};

// What a sound system does for the layer. Each call but listDevices comes with a device open,
// and, on a sound system that has a current device, after makeCurrent.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // The descriptions of the output devices, device 0 first; asked once.
    virtual std::vector<std::string> listDevices() = 0;
    // Opens device number (from listDevices) mixing at frequency, with the scene's listener;
    // threeD asks for 3D output. AUDIO_OK or the error, with nothing left open.
    virtual int open(int device, unsigned frequency, bool threeD, const AudioScene& scene) = 0;
    virtual void makeCurrent() = 0;
    // Closes the device; its samples are gone already.
    virtual void close() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // The reverb's settings, or none when the device has no reverb.
    virtual std::optional<ReverbSettings> readReverb() = 0;
    // A new environment: settings takes its environment, decay and damping. False when the
    // sound system refuses it.
    virtual bool chooseEnvironment(int environment, ReverbSettings& settings) = 0;
    virtual bool setReverb(const ReverbSettings& settings) = 0;

    // The listener's front and top; false when the sound system refuses them.
    virtual bool orientListener(const Vector& front, const Vector& top) = 0;
    // The listener's place or the 3D factors changed.
    virtual void listenerChanged(const AudioScene& scene) = 0;
    // BASS_Apply3D: the playbacks' new places are handed over between the two, and everything
    // reaches the mixer at endUpdate.
    virtual void beginUpdate(const AudioScene& scene) = 0;
    virtual void endUpdate() = 0;

    // Makes the sample's data (and any playback it starts with) from the sound. AUDIO_OK or
    // the error.
    virtual int loadSample(MonoSound&& sound, bool positioned, Sample& sample) = 0;
};

class AudioLayer : public Audio {
public:
    ~AudioLayer() override;
    AudioLayer(const AudioLayer&) = delete;
    AudioLayer& operator=(const AudioLayer&) = delete;

    bool BASS_GetDeviceDescription(int device, std::string& description) final;
    bool BASS_Init(int device, unsigned frequency, unsigned flags) final;
    bool BASS_Free() final;
    bool BASS_Start() final;
    bool BASS_Stop() final;
    unsigned BASS_GetVersion() final;
    bool BASS_GetEAXParameters(int* environment, float* mix, float* decay, float* damping) final;
    bool BASS_SetEAXParameters(int environment, float mix, float decay, float damping) final;
    bool BASS_Set3DFactors(float distance, float rolloff, float doppler) final;
    bool BASS_Set3DPosition(const Vector* position, const Vector* velocity, const Vector* front,
                            const Vector* top) final;
    bool BASS_Apply3D() final;
    unsigned BASS_SampleLoad(bool fromMemory, const void* file, unsigned offset, unsigned length,
                             unsigned maxPlaybacks, unsigned flags) final;
    bool BASS_SampleGetInfo(unsigned sample, SampleInfo& info) final;
    bool BASS_SampleSetInfo(unsigned sample, const SampleInfo& info) final;
    unsigned BASS_SamplePlay3D(unsigned sample, const Vector* position, const Vector* orientation,
                               const Vector* velocity) final;
    int BASS_ChannelIsActive(unsigned channel) final;
    bool BASS_ChannelSet3DPosition(unsigned channel, const Vector* position,
                                   const Vector* orientation, const Vector* velocity) final;
    int BASS_ErrorGetCode() final;

protected:
    explicit AudioLayer(std::unique_ptr<AudioBackend> backend);

    // True when a device is open (and made current); otherwise the error is AUDIO_ERROR_INIT.
    bool ready();
    AudioBackend& backend() { return *soundSystem; }
    const AudioScene& scene() const { return current; }

private:
    bool ok();
    bool fail(int code);
    void listDevices();
    void closeOutput();
    Sample* findSample(unsigned handle);
    Voice* findVoice(unsigned channel);
    Voice* voiceFor(Sample& sample);

    std::unique_ptr<AudioBackend> soundSystem;
    int error = AUDIO_OK;
    // Samples and channels share one series, so that no handle stands for both; it and the play
    // counter go on across BASS_Free and BASS_Init.
    unsigned nextHandle = 1;
    unsigned long long plays = 0;
    bool devicesListed = false;
    std::vector<std::string> devices;
    bool open = false;
    AudioScene current;
};
