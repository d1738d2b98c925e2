// Reads WAV (RIFF) sound data held in memory into mono 16-bit samples, the one form the audio
// layer plays in 3D. Every length in the file is checked against the bytes actually there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct MonoSound {
    std::vector<std::int16_t> samples;
    unsigned frequency = 0;
};

enum class WavResult {
    Ok,
    // Not a well-formed WAV file: too short, not RIFF/WAVE, a chunk running past the end, no
    // "fmt " or "data" chunk, or no whole sample frame of data.
    Malformed,
    // Well formed, but not 8- or 16-bit PCM with one or two channels at a sensible rate.
    UnsupportedFormat,
};

// Stereo is mixed down to mono (the mean of the two channels); 8-bit samples are widened.
WavResult readWav(const unsigned char* bytes, std::size_t size, MonoSound& sound);
