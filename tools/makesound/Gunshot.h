// The gunshot the engine plays: a crack of noise with a sharp attack and a fast decay, a duller
// noise tail, and a low thump under both. Mono, 16-bit, at GUNSHOT_FREQUENCY; the same samples
// every time.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr unsigned GUNSHOT_FREQUENCY = 44100;

std::vector<std::int16_t> synthesizeGunshot();
// A complete mono 16-bit PCM WAV file holding the samples.
std::vector<unsigned char> encodeWav(const std::vector<std::int16_t>& samples, unsigned frequency);
