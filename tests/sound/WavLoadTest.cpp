// Sample files as the audio layer reads them from disk: the forms it plays, and every kind of
// broken or foreign file turned away with a code instead of being read past its end.
#include "Loopback.h"
#include "SoundFiles.h"
#include "WavBytes.h"
#include "platform/audio/OpenAlAudio.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes WAV bytes into the test's own directory, loads them through the audio layer and checks
// what comes back. Playable files must report the right rate and length and be heard in the
// loopback mix; the others must give handle 0 and the expected error code. The fixture opens and
// starts the device before each test, and its tests reuse that device from case to case, so a
// sound must have ended before the next is measured.
class SampleFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test loads files
        // without a device.
        ASSERT_TRUE(audio.BASS_Init(0, 44100, AUDIO_DEVICE_3D));
        ASSERT_TRUE(audio.BASS_Start());
    }

    // Each call overwrites the same file. Offset and length 0 load it from the start to its end,
    // and a result of 0 means failure, with the reason left in BASS_ErrorGetCode().
    unsigned load(const Bytes& file) {
        directory.write("sample.wav", file);
        return audio.BASS_SampleLoad(false, "sample.wav", 0, 0, 10, AUDIO_SAMPLE_3D);
    }

    WorkingDirectory directory;
    OpenAlAudio audio{AudioOutput::Loopback};
};

// The data is not checked against the format, so a test can declare any encoding over any bytes.
// The samples begin at byte 44.
Bytes withFormat(const WavFormat& format, const Bytes& data) {
    return riff({chunk("fmt ", fmtBody(format)), chunk("data", data)});
}

TEST_F(SampleFiles, PlayableFormsLoadAsMono) {
    Bytes eightBit;
    for (int i = 0; i < 4410; ++i) {
        // 8-bit WAV samples are unsigned around 128, so 200 and 56 are +72 and -72: a square wave
        // with a period of 100 frames.
        eightBit.push_back(i % 100 < 50 ? 200 : 56);
    }
    // The extensible form: after the 16 basic bytes come the extension size 22, the valid bits,
    // the speaker mask and the real tag, 1 for PCM. That makes 26 bytes, and the resize fills the
    // rest with zeros up to 40.
    Bytes extensible = fmtBody({0xFFFE, 1, 44100, 16});
    put16(extensible, 22);
    put16(extensible, 16);
    put32(extensible, 4);
    put16(extensible, 1);
    extensible.resize(40);
    // Chunks the reader does not know, one of odd length, come before the ones it needs.
    const Bytes listFirst = riff({chunk("LIST", {'a', 'b', 'c'}), chunk("fmt ", fmtBody({})),
                                  chunk("data", toneData(4410))});
    struct Case {
        const char* name;
        Bytes file;
        unsigned frequency;
        unsigned frames;
    };
    const Case cases[] = {
        {"mono 16-bit", toneWav(4410), 44100, 4410},
        {"stereo 16-bit, mixed down", withFormat({1, 2, 44100, 16}, toneData(4410, 2)), 44100,
         4410},
        {"mono 8-bit", withFormat({1, 1, 22050, 8}, eightBit), 22050, 4410},
        {"extensible PCM", riff({chunk("fmt ", extensible), chunk("data", toneData(4410))}), 44100,
         4410},
        {"other chunks first", listFirst, 44100, 4410},
        {"partial last frame dropped",
         withFormat({1, 2, 44100, 16},
                    [] {
                        Bytes data = toneData(4410, 2);
                        // A stereo frame takes 4 bytes, so 17640 + 3 bytes still hold only 4410
                        // whole frames.
                        data.resize(data.size() + 3);
                        return data;
                    }()),
         44100, 4410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned sample = load(c.file);
        ASSERT_NE(sample, 0u) << "error " << audio.BASS_ErrorGetCode();
        SampleInfo info;
        ASSERT_TRUE(audio.BASS_SampleGetInfo(sample, info));
        EXPECT_EQ(info.frequency, c.frequency);
        // The length counts bytes of the converted mono 16-bit sound, 2 per frame. So 4410 frames
        // give 8820, whether the file held 17640 bytes of stereo or 4410 bytes of 8-bit sound.
        EXPECT_EQ(info.length, 2 * c.frames);

        const Vector ahead{0, 0, -1};
        ASSERT_NE(audio.BASS_SamplePlay3D(sample, &ahead, nullptr, nullptr), 0u);
        listen(audio, 100);
        EXPECT_GT(both(listen(audio, 1000)), 0.1);
        // A further second lets the clip end, at most 0.2 s long at 22050 Hz, so that the next
        // case cannot pass on the sound of this one.
        listen(audio, 44100);
    }
}

TEST_F(SampleFiles, StereoIsTheMeanOfItsChannels) {
    // Left and right in opposite phase cancel out.
    const Bytes data = toneData(4410);
    Bytes opposite;
    for (std::size_t i = 0; i < data.size(); i += 2) {
        // Puts the little-endian sample together again. The tone peaks near 16384, so negating it
        // below cannot overflow 16 bits.
        const auto value = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8));
        put16(opposite, static_cast<std::uint16_t>(value));
        put16(opposite, static_cast<std::uint16_t>(static_cast<std::int16_t>(-value)));
    }
    const unsigned sample = load(withFormat({1, 2, 44100, 16}, opposite));
    ASSERT_NE(sample, 0u);
    const Vector ahead{0, 0, -1};
    ASSERT_NE(audio.BASS_SamplePlay3D(sample, &ahead, nullptr, nullptr), 0u);
    // The mean of v and -v is 0. Playing just one of the two channels would give a plain tone
    // here.
    EXPECT_LT(both(listen(audio)), 1e-4);
}

TEST_F(SampleFiles, BrokenOrForeignFilesAreTurnedAway) {
    const Bytes good = toneWav(441);
    // Overwrites four bytes in little-endian order. In these files the fmt size is at offset 16
    // and the data size at 40.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        Bytes file = good;
        for (int i = 0; i < 4; ++i) {
            file[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        }
        return file;
    };
    Bytes truncated = good;
    // The header still promises 882 bytes of samples, but only 782 are left.
    truncated.resize(good.size() - 100);
    Bytes notRiff = good;
    notRiff[0] = 'X';
    Bytes notWave = good;
    notWave[8] = 'X';
    Bytes misaligned = good;
    misaligned[32] = 3; // block align of a mono 16-bit file is 2
    const Bytes shortFmt = riff({chunk("fmt ", Bytes(8, 1)), chunk("data", toneData(441))});
    struct Case {
        const char* name;
        Bytes file;
        int error;
    };
    // Files with a broken structure give the file-form code, while well-built files in an encoding
    // that is not played give the format code. The data of the second group is whole frames, such
    // as 300 bytes at 3 per frame, so only the format can be refused. The fmt size 0xFFFFFFF0 is
    // chosen near the 32-bit limit: added to position 20 it would wrap round to 4 and slip past a
    // 32-bit bounds check.
    const Case cases[] = {
        {"empty", {}, AUDIO_ERROR_FILE_FORM},
        {"eleven bytes", Bytes(good.begin(), good.begin() + 11), AUDIO_ERROR_FILE_FORM},
        {"not RIFF", notRiff, AUDIO_ERROR_FILE_FORM},
        {"not WAVE", notWave, AUDIO_ERROR_FILE_FORM},
        {"data cut short", truncated, AUDIO_ERROR_FILE_FORM},
        {"fmt size past the end", patched(16, 0xFFFFFFF0u), AUDIO_ERROR_FILE_FORM},
        {"data size past the end", patched(40, 0x7FFFFFFFu), AUDIO_ERROR_FILE_FORM},
        {"no data chunk", riff({chunk("fmt ", fmtBody({}))}), AUDIO_ERROR_FILE_FORM},
        {"no fmt chunk", riff({chunk("data", toneData(441))}), AUDIO_ERROR_FILE_FORM},
        {"fmt too short", shortFmt, AUDIO_ERROR_FILE_FORM},
        {"block align wrong", misaligned, AUDIO_ERROR_FILE_FORM},
        {"no whole frame", withFormat({}, Bytes{1}), AUDIO_ERROR_FILE_FORM},
        {"header only", Bytes(good.begin(), good.begin() + 44), AUDIO_ERROR_FILE_FORM},
        {"float samples", withFormat({3, 1, 44100, 32}, Bytes(400, 0)), AUDIO_ERROR_FORMAT},
        {"compressed", withFormat({0x55, 1, 44100, 16}, Bytes(400, 0)), AUDIO_ERROR_FORMAT},
        {"24-bit", withFormat({1, 1, 44100, 24}, Bytes(300, 0)), AUDIO_ERROR_FORMAT},
        {"six channels", withFormat({1, 6, 44100, 16}, Bytes(1200, 0)), AUDIO_ERROR_FORMAT},
        {"rate 0", withFormat({1, 1, 0, 16}, toneData(441)), AUDIO_ERROR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(c.file), 0u);
        EXPECT_EQ(audio.BASS_ErrorGetCode(), c.error);
    }
}

TEST_F(SampleFiles, MissingFileAndOffsets) {
    EXPECT_EQ(audio.BASS_SampleLoad(false, "no such file.wav", 0, 0, 10, AUDIO_SAMPLE_3D), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_FILE_OPEN);

    // A WAV file stored inside another file, found by offset and length.
    Bytes packed(7, 'x');
    const Bytes wav = toneWav(441);
    packed.insert(packed.end(), wav.begin(), wav.end());
    packed.insert(packed.end(), 5, 'y');
    directory.write("packed.bin", packed);
    // Offset 7 skips the leading filler, and the length stops before the 5 bytes that follow.
    EXPECT_NE(audio.BASS_SampleLoad(false, "packed.bin", 7, static_cast<unsigned>(wav.size()), 10,
                                    AUDIO_SAMPLE_3D),
              0u);
    // The file has only 7 + 926 + 5 = 938 bytes. An offset past its end counts as a failure to
    // open, not as a malformed file.
    EXPECT_EQ(audio.BASS_SampleLoad(false, "packed.bin", 100000, 0, 10, AUDIO_SAMPLE_3D), 0u);
    EXPECT_EQ(audio.BASS_ErrorGetCode(), AUDIO_ERROR_FILE_OPEN);
}

} // namespace
