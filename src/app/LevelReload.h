// A level file reloaded while it is played. The files its last load read are watched; when one
// changes (or F5 asks) the level is built again on a thread of its own, into a level record and a
// world of its own, while the old level stays on screen. The build starts at the first change
// seen, but what it made is taken only once the files have stood still for FILE_STILL_TIME with
// no change since it started; a build overtaken by a change is dropped and the next one starts.
// Between frames the main thread uploads a finished level's GL half a few milliseconds at a time,
// the old level still drawn, then swaps the new one in whole (MapLevel.h's swapInMapLevel), or
// keeps the old one and reports the messages of a version that failed; the watch goes on either
// way.
#pragma once

#include "app/MapLevel.h"
#include "files/FileWatch.h"
#include "level/LevelFile.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct Program;

// What one level build made off the main thread.
struct LevelBuild {
    BuiltLevel level;
    bool loaded = false;
    // Parallel to level.file->filesRead, as they were once the build had read them.
    std::vector<FileStamp> stamps;
};

// Builds the level as start-up would, its GL half prepared for the capabilities but not
// uploaded, on the caller's thread (and the shared pool's).
std::unique_ptr<LevelBuild> buildLevelInBackground(const LevelFileSource& source,
                                                   const GlCapabilities& capabilities);

// The most a frame gives to uploading a new version's images and pages: one image or page more
// once it is reached, so a piece is never split.
inline constexpr double UPLOAD_SECONDS_PER_FRAME = 0.002;

enum class ReloadOutcome { None, Loaded, Failed };

class LevelReload {
public:
    LevelReload() = default;
    // Waits for a build and a release still running: they own nothing of the program's.
    ~LevelReload();
    // Ends the watch before the GL context goes: waits for a build under way and drops it, and
    // deletes the textures of an upload not yet swapped in.
    void stop();
    LevelReload(const LevelReload&) = delete;
    LevelReload& operator=(const LevelReload&) = delete;

    // Before the first build of a level file: sets the heap up for versions built and released
    // again and again, so that what they leave free can go back to the system.
    static void prepareHeap();

    // Watches the files of the level the program plays, as they are now, leaves the compiler
    // and the bake all cores but one, and prints "watching: <level file>" on standard output.
    void start(const Program& program);
    bool watching() const { return active; }

    // F5: a build at once, changed or not.
    void requestNow() { keyWanted = true; }

    // Between two frames, on the main thread: looks at the files, starts a build, and swaps a
    // finished one in (Loaded) or reports its failure (Failed).
    ReloadOutcome update(Program& program);

    // After a frame is presented: the first frame of a version just swapped in prints
    // "reload: version N ..." with the time from the save and the stages' times.
    void framePresented(const Program& program);

    // Builds that ended, loaded or failed, since the start, and how the last one ended.
    int finished() const { return finishedCount; }
    ReloadOutcome lastOutcome() const { return outcome; }

private:
    void startBuild(const Program& program, std::chrono::steady_clock::time_point now);
    // Sends the held build's next pieces; true once all are sent.
    bool upload(const Program& program);
    // Drops the held build and its upload.
    void drop();
    ReloadOutcome finish(Program& program, LevelBuild& build);
    // Releases what a build leaves (an old level swapped out, or a level not taken) on a thread
    // of its own: a large tree takes a while to free.
    void dispose(std::unique_ptr<LevelBuild> build);

    FileWatch watch;
    bool active = false;
    bool keyWanted = false;
    // The watch's change count the level played was built from, and the one the build under way
    // (or held until the files are still) started from.
    int versionChanges = 0;
    int buildChanges = 0;
    // Whether the build under way was asked for by F5 rather than by a change of the files.
    bool askedByKey = false;
    std::future<std::unique_ptr<LevelBuild>> running;
    std::unique_ptr<LevelBuild> held;
    // The held build's upload, once its files are still; it reads the held build's file.
    std::unique_ptr<LevelFileUpload> uploading;
    double uploadSeconds = 0.0;
    GlCapabilities capabilities;
    std::future<void> disposal;
    int finishedCount = 0;
    ReloadOutcome outcome = ReloadOutcome::None;
    // The version swapped in and not yet presented, with what the timing line says of it.
    bool presentPending = false;
    std::string timing;
    std::filesystem::file_time_type savedAt{};
    std::chrono::steady_clock::time_point buildStarted{};
};
