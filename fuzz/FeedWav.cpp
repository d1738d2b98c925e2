#include "Feed.h"
#include "FeedCheck.h"
#include "MemoryFile.h"

#include "platform/audio/OpenAlAudio.h"
#include "platform/audio/WavFile.h"

#include <cmath>
#include <memory>

namespace {

// What loadSample asks of the audio layer for the gunshot.
constexpr unsigned MAX_PLAYBACKS = 10;
constexpr unsigned SAMPLE_FLAGS = 0x30048;
// The layer keeps every sample until the device closes, so the device is opened afresh after
// this many loads to keep memory flat over millions of inputs.
constexpr int LOADS_PER_DEVICE = 256;
constexpr int RENDER_FRAMES = 256;

// A loopback device: the layer's real mixing, into memory, with no sound card.
OpenAlAudio& openAudio() {
    static std::unique_ptr<OpenAlAudio> audio;
    static int loads = 0;
    if (audio == nullptr || loads == LOADS_PER_DEVICE) {
        audio.reset();
        audio = std::make_unique<OpenAlAudio>(AudioOutput::Loopback);
        feedCheck(audio->BASS_Init(0, 44100, AUDIO_DEVICE_3D) && audio->BASS_Start(),
                  "a loopback audio device opens");
        loads = 0;
    }
    loads += 1;
    return *audio;
}

int expectedError(WavResult result) {
    switch (result) {
    case WavResult::Ok:
        break;
    case WavResult::Malformed:
        return AUDIO_ERROR_FILE_FORM;
    case WavResult::UnsupportedFormat:
        return AUDIO_ERROR_FORMAT;
    }
    return AUDIO_OK;
}

// The sample plays, and the mix it gives is made of numbers.
void checkPlays(OpenAlAudio& audio, unsigned sample) {
    const Vector position{10.0f, 0.0f, -20.0f};
    feedCheck(audio.BASS_SamplePlay3D(sample, &position, nullptr, nullptr) != 0,
              "a loaded sample plays");
    float mix[RENDER_FRAMES * 2];
    feedCheck(audio.renderLoopback(mix, RENDER_FRAMES), "the loopback device mixes");
    for (const float value : mix) {
        feedCheck(std::isfinite(value), "the mix is finite");
    }
}

} // namespace

void feedWav(const std::uint8_t* bytes, std::size_t size) {
    static MemoryFile file("fuzz-wav");

    MonoSound sound;
    const WavResult result = readWav(bytes, size, sound);
    if (result == WavResult::Ok) {
        feedCheck(!sound.samples.empty(), "a sound read has samples");
        feedCheck(sound.samples.size() <= size, "a sound read has no more frames than bytes");
        feedCheck(sound.frequency >= 1000 && sound.frequency <= 192000,
                  "a sound read has a sensible rate");
    }

    // The gunshot is loaded from its file; the same bytes from memory must load alike.
    file.write(bytes, size);
    OpenAlAudio& audio = openAudio();
    const unsigned fromFile =
        audio.BASS_SampleLoad(false, file.path().c_str(), 0, 0, MAX_PLAYBACKS, SAMPLE_FLAGS);
    const int fileError = audio.BASS_ErrorGetCode();
    feedCheck(fileError == expectedError(result) && (fromFile != 0) == (result == WavResult::Ok),
              "a file loads exactly when the WAV reader takes it, or fails with its error code");
    // From memory, a length of 0 is a call without data.
    if (size > 0) {
        const unsigned fromMemory = audio.BASS_SampleLoad(
            true, bytes, 0, static_cast<unsigned>(size), MAX_PLAYBACKS, SAMPLE_FLAGS);
        feedCheck((fromMemory != 0) == (fromFile != 0) && audio.BASS_ErrorGetCode() == fileError,
                  "memory loads alike");
    }
    if (fromFile == 0) {
        return;
    }
    SampleInfo info;
    feedCheck(audio.BASS_SampleGetInfo(fromFile, info), "a loaded sample has settings");
    feedCheck(info.frequency == sound.frequency &&
                  info.length == sound.samples.size() * sizeof(std::int16_t) &&
                  info.maxPlaybacks == static_cast<int>(MAX_PLAYBACKS),
              "a loaded sample has the rate, length and playbacks of the sound read");
    checkPlays(audio, fromFile);
}
