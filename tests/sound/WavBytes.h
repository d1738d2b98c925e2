// WAV files built byte by byte, so that a test can make exactly the file it needs: a clean tone,
// a stereo or 8-bit recording, or one with a chunk size that lies.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

inline void put32(Bytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A chunk whose size field says how many bytes follow (or declaredSize, to make it lie),
// padded to an even length as RIFF wants.
inline Bytes chunk(const std::string& id, const Bytes& body, long long declaredSize = -1) {
    Bytes out(id.begin(), id.end());
    put32(out, declaredSize >= 0 ? static_cast<std::uint32_t>(declaredSize)
                                 : static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
    return out;
}

struct WavFormat {
    unsigned tag = 1;
    unsigned channels = 1;
    std::uint32_t frequency = 44100;
    unsigned bitsPerSample = 16;
};

inline Bytes fmtBody(const WavFormat& format) {
    const unsigned blockAlign = format.channels * format.bitsPerSample / 8;
    Bytes out;
    put16(out, format.tag);
    put16(out, format.channels);
    put32(out, format.frequency);
    put32(out, format.frequency * blockAlign);
    put16(out, blockAlign);
    put16(out, format.bitsPerSample);
    return out;
}

inline Bytes riff(const std::vector<Bytes>& chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) {
        body.insert(body.end(), c.begin(), c.end());
    }
    Bytes out{'R', 'I', 'F', 'F'};
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// frames of a sine at the given pitch, 16-bit, the same sample in every channel.
inline Bytes toneData(int frames, unsigned channels = 1, float amplitude = 0.5f,
                      float pitch = 440.0f, std::uint32_t frequency = 44100) {
    Bytes out;
    for (int i = 0; i < frames; ++i) {
        const float value = amplitude * std::sin(6.2831853f * pitch * i / frequency);
        const auto sample = static_cast<std::int16_t>(std::lround(value * 32767.0f));
        for (unsigned c = 0; c < channels; ++c) {
            put16(out, static_cast<std::uint16_t>(sample));
        }
    }
    return out;
}

// One second of a mono 16-bit 44100 Hz tone: steady, so loudness is easy to compare.
inline Bytes toneWav(int frames = 44100) {
    return riff({chunk("fmt ", fmtBody({})), chunk("data", toneData(frames))});
}
