#include "makesound/Gunshot.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float DURATION = 0.7f;
constexpr float PI = 3.14159265f;
// The loudest sample sits just under full scale (−1 dB).
constexpr float PEAK = 0.89f;
constexpr float FADE_OUT = 0.02f;

// The same noise on every run, so the asset does not change from build to build.
class Noise {
public:
    float next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state = 0x2545F491u;
};

// One-pole low-pass: a smaller coefficient keeps less of the highs.
class LowPass {
public:
    explicit LowPass(float coefficient) : coefficient(coefficient) {}
    float filter(float input) {
        value += coefficient * (input - value);
        return value;
    }

private:
    float coefficient;
    float value = 0.0f;
};

void put16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, unsigned value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

void putTag(std::vector<unsigned char>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>(tag[i]));
    }
}

} // namespace

std::vector<std::int16_t> synthesizeGunshot() {
    const auto count = static_cast<std::size_t>(DURATION * GUNSHOT_FREQUENCY);
    std::vector<float> mix(count);
    Noise noise;
    LowPass body(0.35f);
    LowPass tail(0.06f);
    float phase = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / GUNSHOT_FREQUENCY;
        const float white = noise.next();
        // The attack rises over half a millisecond: sharp, but without a click.
        const float attack = std::min(1.0f, t / 0.0005f);
        const float crack = white * std::exp(-t / 0.004f);
        const float burst = body.filter(white) * std::exp(-t / 0.05f) * 1.6f;
        const float rumble = tail.filter(white) * std::exp(-t / 0.25f) * 1.2f;
        // The thump falls from 110 Hz towards 45 Hz as it dies away.
        const float thumpFrequency = 45.0f + 65.0f * std::exp(-t / 0.04f);
        phase += 2.0f * PI * thumpFrequency / GUNSHOT_FREQUENCY;
        const float thump = std::sin(phase) * std::exp(-t / 0.09f) * 0.9f;
        mix[i] = attack * (crack + burst + rumble + thump);
    }
    float loudest = 0.0f;
    for (const float value : mix) {
        loudest = std::max(loudest, std::fabs(value));
    }
    const float scale = loudest > 0.0f ? PEAK / loudest : 0.0f;
    const auto fadeCount = static_cast<std::size_t>(FADE_OUT * GUNSHOT_FREQUENCY);
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t left = count - i;
        const float fade = left < fadeCount ? static_cast<float>(left) / fadeCount : 1.0f;
        samples[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale * fade * 32767.0f));
    }
    return samples;
}

std::vector<unsigned char> encodeWav(const std::vector<std::int16_t>& samples, unsigned frequency) {
    const auto dataSize = static_cast<unsigned>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, frequency);
    put32(out, frequency * 2); // bytes per second
    put16(out, 2);             // bytes per frame
    put16(out, 16);            // bits per sample
    putTag(out, "data");
    put32(out, dataSize);
    for (const std::int16_t sample : samples) {
        put16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}
