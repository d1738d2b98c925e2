// The whole program as a benchmark needs it: a scratch directory holding a copy of the run
// directory's assets, the headless platform on a virtual clock, the program-wide state with its
// main window created (which makes the OSMesa context current and sets the projection), and
// startUp run, so that single stages or whole frames can be timed from chosen camera poses.
#pragma once

#include "app/MainWindow.h"
#include "app/Program.h"
#include "platform/headless/HeadlessPlatform.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A temporary directory that is the working directory while it lives.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return directory; }
    // Copies every asset the build makes (images, font, sound, spline file).
    void copyAssets() const;

private:
    std::filesystem::path previous;
    std::filesystem::path directory;
};

// Where the camera stands and looks: yaw turns right from looking south (−z), pitch turns down.
struct Pose {
    std::string name;
    Vector position;
    float yawDegrees;
    float pitchDegrees;
    // The program's own start instead (Space's pose): position and angles are not used.
    bool atStart = false;
};

// The poses every per-pose benchmark runs from, one or more per space of the level.
inline constexpr int POSE_COUNT = 6;
extern const Pose POSES[POSE_COUNT];

// The shared levels beside the checkout (absent on some machines).
inline const std::string SHARED_LEVELS = SANDREL_SHARED_LEVELS;

// Poses inside a level file's world: its start, then
// count − 1 points of open space drawn from a fixed seed, each with a yaw of its own and a pitch
// within 30 degrees of level. Named "start", "p1", "p2" and so on.
std::vector<Pose> levelPoses(const Program& program, int count);

// Frame time handed to the camera, the light and the bullets: a 120th of a second, the shortest
// the frame timing counts.
inline constexpr float BENCH_FRAME_SECONDS = 1.0f / 120.0f;

class BenchProgram {
public:
    // Creates the window (the GL context of that size) in a fresh scratch directory; startUp
    // has not run yet. With a level file, startUp plays it instead of the built-in level.
    BenchProgram(int width, int height, std::optional<std::string> mapPath = std::nullopt);
    // Runs the shutdown sequence when startUp ran.
    ~BenchProgram();
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;

    // startUp, as the entry point calls it after the dialogs; false when the textures failed.
    bool start();
    // The current camera at the pose, not turning or moving, with the bench frame time.
    void setPose(const Pose& pose);
    // What one main-loop pass draws and presents: renderFrame, glFlush and the swap (on the
    // headless window, glFinish).
    void frame();
    Camera& camera() { return currentCameraOf(*program); }

    ScratchDirectory directory;
    HeadlessScript script;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainWindow> procedure;
};

// Turns the camera to a pose: orientation from the identity, yaw about the vertical first, then
// pitch about the camera's own x axis.
void placeCamera(Camera& camera, const Pose& pose);
