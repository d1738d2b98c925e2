// Whole-program runs for the frame tests: a script is written, sandrel-headless runs it in a
// temporary directory holding the run directory's assets, and what it printed comes back as
// message boxes and parsed state dumps; screenshots are read back as pictures.
#pragma once

#include "../app/ShellFixture.h"
#include "Json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A script built frame by frame. Lines for one frame keep the order they were added in.
class ScriptText {
public:
    explicit ScriptText(int width = 320, int height = 240, int frameMilliseconds = 20);

    // A setting or dialog answer before the frames.
    void setting(const std::string& line) { settings.push_back(line); }
    void at(int frame, const std::string& line) { frames[frame].push_back(line); }
    // Key down in pass first, up in pass last: the control passes of first … last − 1 see it.
    void hold(const std::string& key, int first, int last);
    void dump(int frame) { at(frame, "dump"); }
    void dumpEvery(int first, int last);
    // The mouse dx, dy pixels off the centre in passes first … first + count − 1: each of those
    // frames turns at 10 degrees per second per pixel.
    void turn(int first, int count, int dx, int dy);

    int width() const { return windowWidth; }
    int height() const { return windowHeight; }
    std::string text() const;

private:
    int windowWidth;
    int windowHeight;
    std::vector<std::string> settings;
    std::map<int, std::vector<std::string>> frames;
};

struct HeadlessResult {
    int exitCode = -1;
    // Every "message-box: caption: text" line, as printed.
    std::vector<std::string> messageBoxes;
    std::vector<Json> dumps;
    // Every "watching: <level file>" line: one when a level file has loaded.
    std::vector<std::string> watchLines;
    // Lines that are none of those: should be none.
    std::vector<std::string> otherLines;

    // The dump of that frame; a null value when there is none.
    const Json& dump(int frame) const;
};

// Runs sandrel-headless on the script in the current directory; environment is put in front of
// the command (for example "ALSOFT_LOGLEVEL=0").
HeadlessResult runHeadless(const ScriptText& script, const std::string& environment = "");

// A screenshot read back: rows top first, three bytes (red, green, blue) per pixel.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    bool valid() const { return width > 0 && height > 0; }
    const std::uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                    3];
    }
};

// Reads an uncompressed 24- or 32-bit TGA with the bottom row first, as the headless runner
// writes screenshots and the engine its lightmaps (alpha is dropped).
Picture readScreenshot(const std::string& path);

// A fresh directory with the run directory's assets for each test.
class HeadlessFrames : public ::testing::Test {
protected:
    void SetUp() override { directory.copyAssets(); }
    TemporaryDirectory directory;
};

// The last element of an array; a null value for an empty one.
inline const Json& last(const Json& array) {
    return array[static_cast<int>(array.size()) - 1];
}

// Vectors of the dumps.
struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 vec3(const Json& array);
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator*(double s, const Vec3& a) {
    return {s * a.x, s * a.y, s * a.z};
}
double dot(const Vec3& a, const Vec3& b);
double length(const Vec3& a);
Vec3 unit(const Vec3& a);
// The direction a camera with this world-to-camera orientation (x, y, z, w) looks in: −zAxis.
Vec3 viewDirection(const Json& orientation);
