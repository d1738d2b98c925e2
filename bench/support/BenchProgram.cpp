#include "BenchProgram.h"

#include "app/Lifecycle.h"
#include "app/StartDialog.h"
#include "effects/Bullets.h"
#include "level/OpenSpace.h"

#include <GL/gl.h>

#include <cstdlib>
#include <random>
#include <unistd.h>

namespace fs = std::filesystem;

const Pose POSES[POSE_COUNT] = {
    // Room A at the origin, south at the fountain and the two bouncers.
    {"A-fountain", {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
    // Room A's west end, east down the whole corridor under the roof.
    {"A-corridor", {-70.0f, 0.0f, 0.0f}, 90.0f, 0.0f},
    // Room A, up into the pitched roof.
    {"A-roof", {-30.0f, 0.0f, 20.0f}, 60.0f, -40.0f},
    // Corridor B, north into the passage and room D beyond.
    {"B-passage", {110.0f, 0.0f, 0.0f}, 180.0f, 0.0f},
    // Passage C, south back into the corridor.
    {"C-corridor", {110.0f, 0.0f, 70.0f}, 0.0f, 0.0f},
    // Room D's north-east corner, south down the passage: four leaves in view.
    {"D-corner", {159.0f, 0.0f, 159.0f}, -20.0f, 0.0f},
};

std::vector<Pose> levelPoses(const Program& program, int count) {
    // Room for the camera sphere and the near plane in every direction.
    constexpr float CLEARANCE = 1.5f;
    constexpr std::uint32_t SEED = 20261221;
    std::vector<Pose> poses;
    poses.push_back({"start", program.startPosition, 0.0f, 0.0f, true});
    std::mt19937 random(SEED);
    const auto unit = [&] { return float(random()) / 4294967296.0f; };
    for (const Vector& point : openSpacePoints(program.world, count - 1, SEED, CLEARANCE)) {
        // Appended rather than "p" + string, which g++ 12 at -O2 wrongly warns of (-Wrestrict).
        std::string name = "p";
        name += std::to_string(poses.size());
        poses.push_back({name, point, 360.0f * unit(), -30.0f + 60.0f * unit()});
    }
    return poses;
}

ScratchDirectory::ScratchDirectory() : previous(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "sandrel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("sandrel bench: mkdtemp");
        std::exit(2);
    }
    directory = pattern;
    fs::current_path(directory);
}

ScratchDirectory::~ScratchDirectory() {
    fs::current_path(previous);
    std::error_code error;
    fs::remove_all(directory, error);
}

void ScratchDirectory::copyAssets() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(SANDREL_ASSET_DIR)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), directory / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
}

namespace {

HeadlessScript benchScript(int width, int height) {
    HeadlessScript script;
    script.width = width;
    script.height = height;
    script.frameMilliseconds = 8;
    return script;
}

} // namespace

BenchProgram::BenchProgram(int width, int height, std::optional<std::string> mapPath)
    : script(benchScript(width, height)) {
    directory.copyAssets();
    platform = std::make_unique<HeadlessPlatform>(script, nullptr);
    program = std::make_unique<Program>(*platform);
    procedure = std::make_unique<MainWindow>(*program);
    Window& window = platform->window();
    window.desktopRect(program->screenWidth, program->screenHeight);
    if (!window.registerClass({WINDOW_CLASS_NAME, procedure.get()}) ||
        !window.create(WINDOW_TITLE, 0, 0, program->screenWidth, program->screenHeight)) {
        std::fprintf(stderr, "sandrel bench: no %dx%d window\n", width, height);
        std::exit(2);
    }
    program->startDirectory = platform->currentDirectory();
    program->splinePath = program->startDirectory + "/" + DEFAULT_SPLINE_FILE;
    program->mapPath = std::move(mapPath);
}

BenchProgram::~BenchProgram() {
    if (program->started) {
        shutdown(*program);
    }
}

bool BenchProgram::start() {
    return startUp(*program);
}

void placeCamera(Camera& camera, const Pose& pose) {
    camera.reset();
    camera.position = pose.position;
    Quaternion turn;
    turn.fromEuler(0.0f, degToRad * pose.yawDegrees, 0.0f);
    camera.orientation.preMultiply(turn);
    turn.fromEuler(degToRad * pose.pitchDegrees, 0.0f, 0.0f);
    camera.orientation.preMultiply(turn);
}

void BenchProgram::setPose(const Pose& pose) {
    Camera& current = camera();
    if (pose.atStart) {
        returnToStart(*program, current);
    } else {
        placeCamera(current, pose);
    }
    current.frameTime = BENCH_FRAME_SECONDS;
    program->lights[program->currentLight].frameTime = BENCH_FRAME_SECONDS;
    setBulletFrameTime(*program->bullets, BENCH_FRAME_SECONDS);
}

void BenchProgram::frame() {
    platform->advanceClock();
    renderFrame(*program);
    glFlush();
    platform->window().swapBuffers();
}
