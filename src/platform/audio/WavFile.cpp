// Reading WAV files for both audio layers: the RIFF chunks, the PCM format checks and the mix
// down to mono 16-bit samples.
#include "platform/audio/WavFile.h"

#include "platform/audio/Audio.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// A "fmt " chunk holds at least the tag, channels, rate, byte rate, block align and bit depth;
// the extensible form adds 24 bytes ending in the sub-format GUID, whose first two bytes are
// the actual format tag.
constexpr std::size_t FMT_SIZE = 16;
constexpr std::size_t FMT_EXTENSIBLE_SIZE = 40;
constexpr std::size_t SUB_FORMAT_OFFSET = 24;
// Rates outside this range are not sound a listener could be meant to hear.
constexpr unsigned MIN_FREQUENCY = 1000;
constexpr unsigned MAX_FREQUENCY = 192000;
// A sound file is read whole into memory; anything larger than this is not a sound effect.
constexpr std::streamoff MAX_FILE_SIZE = 64 << 20;

std::uint16_t read16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Chunk {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

struct Format {
    std::uint16_t tag;
    std::uint16_t channels;
    std::uint32_t frequency;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
};

WavResult readFormat(const Chunk& chunk, Format& format) {
    if (chunk.size < FMT_SIZE) {
        return WavResult::Malformed;
    }
    const unsigned char* p = chunk.data;
    format.tag = read16(p);
    format.channels = read16(p + 2);
    format.frequency = read32(p + 4);
    format.blockAlign = read16(p + 12);
    format.bitsPerSample = read16(p + 14);
    if (format.tag == FORMAT_EXTENSIBLE && chunk.size >= FMT_EXTENSIBLE_SIZE) {
        format.tag = read16(p + SUB_FORMAT_OFFSET);
    }
    if (format.tag != FORMAT_PCM) {
        return WavResult::UnsupportedFormat;
    }
    if (format.channels < 1 || format.channels > 2) {
        return WavResult::UnsupportedFormat;
    }
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        return WavResult::UnsupportedFormat;
    }
    if (format.frequency < MIN_FREQUENCY || format.frequency > MAX_FREQUENCY) {
        return WavResult::UnsupportedFormat;
    }
    if (format.blockAlign != format.channels * format.bitsPerSample / 8) {
        return WavResult::Malformed;
    }
    return WavResult::Ok;
}

int sampleAt(const unsigned char* p, int bitsPerSample) {
    if (bitsPerSample == 8) {
        // 8-bit WAV data is unsigned around 128.
        return (p[0] - 128) * 256;
    }
    return static_cast<std::int16_t>(read16(p));
}

// Bytes offset … offset + length of a file (to its end for length 0); AUDIO_OK or the error.
int readFile(const char* path, unsigned offset, unsigned length,
             std::vector<unsigned char>& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return AUDIO_ERROR_FILE_OPEN;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0 || offset > size) {
        return AUDIO_ERROR_FILE_OPEN;
    }
    std::streamoff count = size - offset;
    if (length != 0) {
        count = std::min<std::streamoff>(count, length);
    }
    if (count > MAX_FILE_SIZE) {
        return AUDIO_ERROR_MEMORY;
    }
    bytes.resize(static_cast<std::size_t>(count));
    file.seekg(offset);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), count)) {
        return AUDIO_ERROR_FILE_OPEN;
    }
    return AUDIO_OK;
}

} // namespace

WavResult readWav(const unsigned char* bytes, std::size_t size, MonoSound& sound) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return WavResult::Malformed;
    }
    // The RIFF size is not trusted: the chunks are walked within the bytes that are there, and a
    // chunk that claims more than that is a truncated or corrupt file.
    Chunk fmt;
    Chunk data;
    bool haveFmt = false;
    bool haveData = false;
    std::size_t offset = 12;
    while (size - offset >= 8 && !(haveFmt && haveData)) {
        const unsigned char* header = bytes + offset;
        const std::size_t chunkSize = read32(header + 4);
        offset += 8;
        if (chunkSize > size - offset) {
            return WavResult::Malformed;
        }
        const Chunk chunk{bytes + offset, chunkSize};
        if (!haveFmt && std::memcmp(header, "fmt ", 4) == 0) {
            fmt = chunk;
            haveFmt = true;
        } else if (!haveData && std::memcmp(header, "data", 4) == 0) {
            data = chunk;
            haveData = true;
        }
        // Chunks start on even offsets; the pad byte of the last chunk may be missing.
        offset += chunkSize + (chunkSize & 1);
        if (offset > size) {
            offset = size;
        }
    }
    if (!haveFmt || !haveData) {
        return WavResult::Malformed;
    }
    Format format;
    if (const WavResult result = readFormat(fmt, format); result != WavResult::Ok) {
        return result;
    }
    // A partial frame at the end of the data is dropped.
    const std::size_t frames = data.size / format.blockAlign;
    if (frames == 0) {
        return WavResult::Malformed;
    }
    const int bytesPerSample = format.bitsPerSample / 8;
    sound.frequency = format.frequency;
    sound.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const unsigned char* frame = data.data + i * format.blockAlign;
        int value = sampleAt(frame, format.bitsPerSample);
        if (format.channels == 2) {
            value = (value + sampleAt(frame + bytesPerSample, format.bitsPerSample)) / 2;
        }
        sound.samples[i] = static_cast<std::int16_t>(value);
    }
    return WavResult::Ok;
}

int loadWav(bool fromMemory, const void* file, unsigned offset, unsigned length, MonoSound& sound) {
    std::vector<unsigned char> fileBytes;
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    if (fromMemory) {
        bytes = static_cast<const unsigned char*>(file) + offset;
        size = length;
    } else {
        const int error = readFile(static_cast<const char*>(file), offset, length, fileBytes);
        if (error != AUDIO_OK) {
            return error;
        }
        bytes = fileBytes.data();
        size = fileBytes.size();
    }
    switch (readWav(bytes, size, sound)) {
    case WavResult::Ok:
        break;
    case WavResult::Malformed:
        return AUDIO_ERROR_FILE_FORM;
    case WavResult::UnsupportedFormat:
        return AUDIO_ERROR_FORMAT;
    }
    return AUDIO_OK;
}
