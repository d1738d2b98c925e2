#include "app/LevelReload.h"

#include "app/MapLevel.h"
#include "app/Program.h"
#include "level/ThreadPool.h"

#include <algorithm>
#include <cstdio>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using SteadyClock = std::chrono::steady_clock;

#if defined(__GLIBC__)
constexpr int LARGE_BLOCK_BYTES = 128 * 1024;
#endif

double secondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::vector<std::filesystem::path> pathsOf(const std::vector<std::string>& files) {
    return {files.begin(), files.end()};
}

// The stages' seconds as "name 0.123, ...".
std::string stageTimes(const std::vector<std::pair<std::string, double>>& times) {
    std::string text;
    for (const auto& [name, seconds] : times) {
        char stage[64];
        std::snprintf(stage, sizeof stage, "%s%s %.3f", text.empty() ? "" : ", ", name.c_str(),
                      seconds);
        text += stage;
    }
    return text;
}

} // namespace

std::unique_ptr<LevelBuild> buildLevelInBackground(const LevelFileSource& source,
                                                   const GlCapabilities& capabilities) {
    // The build's own thread takes slices of the pool's work too.
    lowerThreadPriority();
    auto build = std::make_unique<LevelBuild>();
    // A level too large for the memory left fails as a version that does not load.
    try {
        build->loaded = buildMapLevel(source, capabilities, build->level);
    } catch (const std::bad_alloc&) {
        build->loaded = false;
        build->level.file->messages.push_back(
            mapMessage(MessageSeverity::Error, source.path, {},
                       "the level could not be built: out of memory"));
    }
    for (const std::string& file : build->level.file->filesRead) {
        build->stamps.push_back(stampOf(file));
    }
    return build;
}

LevelReload::~LevelReload() {
    if (running.valid()) {
        running.wait();
    }
    if (disposal.valid()) {
        disposal.wait();
    }
}

void LevelReload::stop() {
    active = false;
    if (running.valid()) {
        held = running.get();
    }
    drop();
    if (disposal.valid()) {
        disposal.wait();
    }
}

void LevelReload::drop() {
    uploading.reset();
    uploadSeconds = 0.0;
    if (held) {
        dispose(std::move(held));
    }
}

bool LevelReload::upload(const Program& program) {
    const SteadyClock::time_point began = SteadyClock::now();
    if (!uploading) {
        uploading = startMapLevelUpload(program, held->level, capabilities);
    }
    const bool complete = uploading->send(UPLOAD_SECONDS_PER_FRAME);
    uploadSeconds += secondsBetween(began, SteadyClock::now());
    return complete;
}

void LevelReload::dispose(std::unique_ptr<LevelBuild> build) {
    if (disposal.valid()) {
        disposal.wait();
    }
    disposal = std::async(std::launch::async, [left = std::move(build)]() mutable {
        lowerThreadPriority();
        releaseWorld(left->level.world);
        left.reset();
#if defined(__GLIBC__)
        // glibc keeps what a thread's heap freed for that heap; a level spread over the pool's
        // heaps would otherwise stay resident, a little more with every version.
        malloc_trim(0);
#endif
    });
}

void LevelReload::prepareHeap() {
#if defined(__GLIBC__)
    // glibc raises its threshold for serving a block from its own pages each time a large block
    // is freed, so every version's large vectors would land in the heaps among the small ones
    // and leave them fragmented; a fixed threshold keeps them in pages of their own.
    mallopt(M_MMAP_THRESHOLD, LARGE_BLOCK_BYTES);
#endif
}

void LevelReload::start(const Program& program) {
    if (!program.levelFile) {
        return;
    }
    const std::vector<std::string>& files = program.levelFile->filesRead;
    std::vector<FileStamp> stamps;
    for (const std::string& file : files) {
        stamps.push_back(stampOf(file));
    }
    watch.watch(pathsOf(files), std::move(stamps));
    active = true;
    capabilities = mapLevelCapabilities(program);
    // From now on the level is built while the frames go on on the main thread: they keep one
    // core, and the build's threads give way to theirs (and the GL driver's) when both want one.
    // Set once, so that the pool keeps its threads (and their heaps) from build to build.
    setWorkersInBackground();
    setWorkerThreads(std::max(1, workerThreads() - 1));
    std::printf("watching: %s\n", program.levelFile->path.c_str());
    std::fflush(stdout);
}

void LevelReload::startBuild(const Program& program, SteadyClock::time_point now) {
    askedByKey = watch.changes() == versionChanges;
    buildChanges = watch.changes();
    keyWanted = false;
    savedAt = watch.newestWrite();
    buildStarted = now;
    running = std::async(std::launch::async, buildLevelInBackground,
                         LevelFileSource{*program.mapPath, program.textureFolders}, capabilities);
}

ReloadOutcome LevelReload::update(Program& program) {
    if (!active) {
        return ReloadOutcome::None;
    }
    const SteadyClock::time_point now = SteadyClock::now();
    watch.look(now);
    if (running.valid()) {
        if (running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return ReloadOutcome::None;
        }
        held = running.get();
    }
    // Files that changed since the build started make what it read out of date.
    if (held && watch.changes() != buildChanges) {
        drop();
    }
    if (held) {
        // Once the files are still, a version that loaded is sent a piece a frame and swapped in
        // when all of it is sent; one that failed ends at once.
        if (!watch.still(now) || (held->loaded && !upload(program))) {
            return ReloadOutcome::None;
        }
        std::unique_ptr<LevelBuild> build = std::move(held);
        versionChanges = buildChanges;
        const ReloadOutcome ended = finish(program, *build);
        dispose(std::move(build));
        return ended;
    }
    if (keyWanted || watch.changes() != versionChanges) {
        startBuild(program, now);
    }
    return ReloadOutcome::None;
}

ReloadOutcome LevelReload::finish(Program& program, LevelBuild& build) {
    ++finishedCount;
    LevelFile& file = *build.level.file;
    // A failed version keeps watching what the old one read, and what it read itself.
    std::vector<std::filesystem::path> files = watch.files();
    for (const std::string& read : file.filesRead) {
        if (std::find(files.begin(), files.end(), std::filesystem::path(read)) == files.end()) {
            files.emplace_back(read);
        }
    }
    if (!build.loaded) {
        if (file.messages.empty()) {
            file.messages.push_back(mapMessage(MessageSeverity::Error, file.path, {},
                                               "the level could not be compiled"));
        }
        for (const MapMessage& message : file.messages) {
            std::fprintf(stderr, "%s\n", formatMessage(message).c_str());
        }
        program.levelMessages = file.messages;
        std::printf("reload: failed, version %d stays\n", program.levelVersion);
        std::fflush(stdout);
        watch.watch(std::move(files), {});
        outcome = ReloadOutcome::Failed;
        return outcome;
    }
    watch.watch(pathsOf(file.filesRead), std::move(build.stamps));
    file.times.emplace_back("upload", uploadSeconds);
    swapInMapLevel(program, build.level, *uploading);
    uploading.reset();
    uploadSeconds = 0.0;
    timing = stageTimes(program.levelFile->times);
    presentPending = true;
    outcome = ReloadOutcome::Loaded;
    return outcome;
}

void LevelReload::framePresented(const Program& program) {
    if (!presentPending) {
        return;
    }
    presentPending = false;
    const double sinceBuild = secondsBetween(buildStarted, SteadyClock::now());
    if (askedByKey) {
        std::printf("reload: version %d, %.3f s from F5 to its first frame (%s)\n",
                    program.levelVersion, sinceBuild, timing.c_str());
    } else {
        const double sinceSave =
            std::chrono::duration<double>(std::filesystem::file_time_type::clock::now() - savedAt)
                .count();
        std::printf("reload: version %d, %.3f s from the save to its first frame, %.3f s from "
                    "the start of the build (%s)\n",
                    program.levelVersion, sinceSave, sinceBuild, timing.c_str());
    }
    std::fflush(stdout);
}
