// Listening to the real OpenAL Soft mix: a loopback audio layer renders into memory, and the
// loudness of each side of a stretch of it is what the tests compare.
#pragma once

#include "platform/audio/OpenAlAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

struct Loudness {
    // Root mean square of each channel over the stretch.
    double left = 0.0;
    double right = 0.0;
};

// Mixes the next frames (a tenth of a second by default) and measures them.
inline Loudness listen(OpenAlAudio& audio, int frames = 4410) {
    std::vector<float> mix(2 * static_cast<std::size_t>(frames));
    EXPECT_TRUE(audio.renderLoopback(mix.data(), frames));
    double left = 0.0;
    double right = 0.0;
    for (int i = 0; i < frames; ++i) {
        left += mix[2 * i] * mix[2 * i];
        right += mix[2 * i + 1] * mix[2 * i + 1];
    }
    return {std::sqrt(left / frames), std::sqrt(right / frames)};
}

inline double both(const Loudness& loudness) {
    return loudness.left + loudness.right;
}
