/*
 * Turns a script built frame by frame into text, runs the headless program on it through a shell
 * and sorts the printed lines by how they begin. The script and the error output go to fixed names
 * in the current directory, so a second run there overwrites those of the first. State dumps are
 * parsed as they are read and looked up later by frame number. The rest decodes screenshots and
 * does the vector arithmetic on dumped values.
 */
#include "HeadlessRun.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

ScriptText::ScriptText(int width, int height, int frameMilliseconds)
    : windowWidth(width), windowHeight(height) {
    setting("window " + std::to_string(width) + " " + std::to_string(height));
    setting("clock " + std::to_string(frameMilliseconds));
}

void ScriptText::hold(const std::string& key, int first, int last) {
    at(first, "key down " + key);
    at(last, "key up " + key);
}

void ScriptText::dumpEvery(int first, int last) {
    for (int frame = first; frame <= last; ++frame) {
        dump(frame);
    }
}

// The script takes absolute positions, so the offset is added to the centre of this script's own
// window: at 320 by 240, dx 5 and dy 0 give "mouse 165 120".
void ScriptText::turn(int first, int count, int dx, int dy) {
    for (int frame = first; frame < first + count; ++frame) {
        at(frame, "mouse " + std::to_string(windowWidth / 2 + dx) + " " +
                      std::to_string(windowHeight / 2 + dy));
    }
}

// The map is sorted by frame number, so frames come out ascending even when a later one was added
// first.
std::string ScriptText::text() const {
    std::string out;
    for (const std::string& line : settings) {
        out += line + "\n";
    }
    for (const auto& [frame, lines] : frames) {
        out += "frame " + std::to_string(frame) + "\n";
        for (const std::string& line : lines) {
            out += "  " + line + "\n";
        }
    }
    return out;
}

const Json& HeadlessResult::dump(int frame) const {
    for (const Json& d : dumps) {
        if (d["frame"].integer() == frame) {
            return d;
        }
    }
    // Static, so that the returned reference stays valid after the call.
    static const Json none;
    return none;
}

HeadlessResult runHeadless(const ScriptText& script, const std::string& environment) {
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // the command starts.
    std::ofstream("run.script") << script.text();
    // Mesa's rasteriser without threads of its own: the pictures are small, and the tests run
    // side by side.
    const std::string command = "LP_NUM_THREADS=0 " + environment + " " +
                                std::string(SANDREL_HEADLESS) + " run.script 2>stderr.txt";
    HeadlessResult result;
    std::FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) {
        return result;
    }
    std::string line;
    // The character stays an int so that EOF differs from a byte of value 255.
    for (int c = std::fgetc(output); c != EOF; c = std::fgetc(output)) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (line.rfind("message-box: ", 0) == 0) {
            result.messageBoxes.push_back(line);
        } else if (line.rfind("{", 0) == 0) {
            result.dumps.push_back(Json::parse(line));
        } else if (line.rfind("watching: ", 0) == 0) {
            result.watchLines.push_back(line);
        } else {
            result.otherLines.push_back(line);
        }
        line.clear();
    }
    const int status = pclose(output);
    // An end by signal has no exit code and gives −1, the same value as when the pipe could not be
    // opened.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Picture readScreenshot(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    Picture picture;
    // The size is tested first because the header's 18 bytes are indexed next.
    if (bytes.size() < 18 || bytes[2] != 2 || (bytes[16] != 24 && bytes[16] != 32)) {
        return picture;
    }
    // Sizes are stored low byte first: 64 and 1 make 64 + 256 = 320.
    const int width = bytes[12] | (bytes[13] << 8);
    const int height = bytes[14] | (bytes[15] << 8);
    const std::size_t stride = bytes[16] / 8;
    // Byte 0 is the length of an optional field between header and pixels.
    const std::size_t start = 18 + bytes[0];
    if (bytes.size() < start + static_cast<std::size_t>(width) * height * stride) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Flips the rows: with height 240, y = 0 reads stored row 239.
        const std::size_t row = start + static_cast<std::size_t>(height - 1 - y) * width * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bgr = &bytes[row + static_cast<std::size_t>(x) * stride];
            std::uint8_t* out = &picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    }
    return picture;
}

Vec3 vec3(const Json& array) {
    return {array[0].number(), array[1].number(), array[2].number()};
}

double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double length(const Vec3& a) {
    return std::sqrt(dot(a, a));
}

Vec3 unit(const Vec3& a) {
    const double l = length(a);
    // A zero vector comes back unchanged, which avoids dividing by zero.
    return l > 0 ? (1.0 / l) * a : a;
}

// Expects a unit quaternion; the identity (0, 0, 0, 1) gives zAxis (0, 0, 1) and so the direction
// (0, 0, −1).
Vec3 viewDirection(const Json& orientation) {
    const double x = orientation[0].number();
    const double y = orientation[1].number();
    const double z = orientation[2].number();
    const double w = orientation[3].number();
    // Row 2 of the rotation is the camera's z axis in world coordinates.
    const Vec3 zAxis{2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)};
    return -1.0 * zAxis;
}
