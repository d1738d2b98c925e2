// The sound output the test runner gave this program (see cmake/wine-run): "capture" promises a
// device to play on, whose output it records; "none" promises that there is no sound system.
// Elsewhere, as on a real Windows machine, nothing is promised and the tests take the system as
// it is.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string wineSound() {
    const char* value = std::getenv("SANDREL_WINE_SOUND");
    return value != nullptr ? value : "";
}

// The loudest sample on each side of what the device has played since it was opened; each
// opening of the device starts a new recording. Full scale is 32767.
struct Peaks {
    int left = 0;
    int right = 0;
};

// The runner's recording so far: its rate, its length in stereo frames and its peaks.
struct Recording {
    std::size_t rate = 0;
    std::size_t frames = 0;
    Peaks peaks;
};

// From the runner's recording, a 16-bit stereo WAV file still being written: its data runs to
// wherever the file ends now. False (and a failure unless quiet) while it is no WAV file yet.
inline bool readRecording(Recording& recording, bool quiet = false) {
    recording = Recording{};
    const char* path = std::getenv("SANDREL_WINE_CAPTURE");
    if (path == nullptr) {
        ADD_FAILURE() << "no recording of the sound device";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    const auto read16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    const auto read32 = [&](std::size_t at) {
        return static_cast<std::size_t>(read16(at)) | static_cast<std::size_t>(read16(at + 2))
                                                          << 16;
    };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) {
        if (!quiet) {
            ADD_FAILURE() << "the recording " << path << " is not a WAV file";
        }
        return false;
    }
    std::size_t at = 12;
    while (at + 8 <= bytes.size() && std::memcmp(&bytes[at], "data", 4) != 0) {
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            EXPECT_EQ(read16(at + 10), 2) << "channels";
            EXPECT_EQ(read16(at + 22), 16) << "bits per sample";
            recording.rate = read32(at + 12);
        }
        at += 8 + read32(at + 4);
    }
    for (at += 8; at + 4 <= bytes.size(); at += 4) {
        const auto left = static_cast<std::int16_t>(read16(at));
        const auto right = static_cast<std::int16_t>(read16(at + 2));
        recording.peaks.left = std::max(recording.peaks.left, std::abs(int{left}));
        recording.peaks.right = std::max(recording.peaks.right, std::abs(int{right}));
        ++recording.frames;
    }
    return true;
}
