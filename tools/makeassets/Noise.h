// Deterministic noise for the procedural images: an integer hash, and value noise that repeats
// with a whole number of lattice cells so the level's images tile without seams.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

inline std::uint32_t hash(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

// A value in [0, 1) fixed by the seed and two integers.
inline float random01(std::uint32_t seed, int i, int j = 0) {
    const std::uint32_t mixed =
        hash(seed * 0x9e3779b9U ^ hash(static_cast<std::uint32_t>(i) * 0x85ebca6bU ^
                                       hash(static_cast<std::uint32_t>(j) + 0x27d4eb2fU)));
    return static_cast<float>(mixed >> 8) / 16777216.0f;
}

inline float smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

class Noise {
public:
    explicit Noise(std::uint32_t seed) : seed(seed) {}

    // Smooth noise in [0, 1) at lattice position (x, y), repeating every periodX cells along x
    // and periodY along y.
    float value(float x, float y, int periodX, int periodY) const {
        const float floorX = std::floor(x);
        const float floorY = std::floor(y);
        const int x0 = static_cast<int>(floorX);
        const int y0 = static_cast<int>(floorY);
        const float fx = smoothstep(0.0f, 1.0f, x - floorX);
        const float fy = smoothstep(0.0f, 1.0f, y - floorY);
        const float top =
            mix(lattice(x0, y0, periodX, periodY), lattice(x0 + 1, y0, periodX, periodY), fx);
        const float bottom = mix(lattice(x0, y0 + 1, periodX, periodY),
                                 lattice(x0 + 1, y0 + 1, periodX, periodY), fx);
        return mix(top, bottom, fy);
    }

    // Fractal sum of octaves over the unit square (u, v in [0, 1) repeat), starting at
    // cellsX x cellsY lattice cells; result in [0, 1).
    float fractal(float u, float v, int cellsX, int cellsY, int octaves) const {
        float sum = 0.0f;
        float amplitude = 0.5f;
        float total = 0.0f;
        for (int octave = 0; octave < octaves; ++octave) {
            sum += amplitude * value(u * cellsX, v * cellsY, cellsX, cellsY);
            total += amplitude;
            amplitude *= 0.5f;
            cellsX *= 2;
            cellsY *= 2;
        }
        return sum / total;
    }

private:
    float lattice(int x, int y, int periodX, int periodY) const {
        const int wrappedX = ((x % periodX) + periodX) % periodX;
        const int wrappedY = ((y % periodY) + periodY) % periodY;
        return random01(seed, wrappedX, wrappedY);
    }

    std::uint32_t seed;
};
