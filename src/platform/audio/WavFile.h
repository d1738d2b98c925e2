// Reads WAV (RIFF) sound data into mono 16-bit samples, the one form the audio layers play in 3D.
// Every length in the file is checked against the bytes actually there.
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

// What BASS_SampleLoad is given, read as readWav reads it: from a file (fromMemory false: file
// is its path, the data starts offset bytes into it and runs for length bytes, or to the end
// for 0) or from memory (file points at the data, which starts offset bytes on and is length
// bytes long). Returns AUDIO_OK, or the audio layer's error code: AUDIO_ERROR_FILE_OPEN for a
// file that cannot be opened or read or an offset past its end, AUDIO_ERROR_MEMORY for more
// than a sound effect would hold, AUDIO_ERROR_FILE_FORM for malformed data and
// AUDIO_ERROR_FORMAT for a form the layers do not play.
int loadWav(bool fromMemory, const void* file, unsigned offset, unsigned length, MonoSound& sound);
