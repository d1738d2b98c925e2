/*
 * Keeps one stamp per watched path and counts the looks that find a difference. The paths and
 * their stamps are parallel lists: watch replaces both together, and look stamps each file again
 * into its own slot. newestWrite reads only the stored stamps, so its answer is as old as the last
 * look or watch.
 */
#include "files/FileWatch.h"

#include <algorithm>
#include <system_error>
#include <utility>

FileStamp stampOf(const std::filesystem::path& file) {
    std::error_code failure;
    FileStamp stamp;
    const auto size = std::filesystem::file_size(file, failure);
    if (failure) {
        return stamp;
    }
    const auto written = std::filesystem::last_write_time(file, failure);
    if (failure) {
        return stamp;
    }
    // Set only after both queries succeed, so a file that vanishes between them compares equal to
    // a missing one.
    stamp.exists = true;
    stamp.size = size;
    stamp.written = written;
    return stamp;
}

void FileWatch::watch(std::vector<std::filesystem::path> files, std::vector<FileStamp> given) {
    std::vector<FileStamp> kept;
    for (size_t i = 0; i < files.size(); ++i) {
        const auto old = std::find(paths.begin(), paths.end(), files[i]);
        if (old != paths.end()) {
            // Keeping the old stamp lets the next look still find a change made since the last
            // one.
            kept.push_back(stamps[static_cast<size_t>(old - paths.begin())]);
        } else {
            kept.push_back(i < given.size() ? given[i] : stampOf(files[i]));
        }
    }
    paths = std::move(files);
    stamps = std::move(kept);
}

void FileWatch::look(Clock::time_point now) {
    if (now - lastLook < FILE_POLL_INTERVAL) {
        return;
    }
    lastLook = now;
    bool changed = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        const FileStamp stamp = stampOf(paths[i]);
        if (stamp != stamps[i]) {
            // Storing the new stamp makes one change count once.
            stamps[i] = stamp;
            changed = true;
        }
    }
    if (changed) {
        lastChange = now;
        ++changeCount;
    }
}

std::filesystem::file_time_type FileWatch::newestWrite() const {
    auto newest = std::filesystem::file_time_type::min();
    for (const FileStamp& stamp : stamps) {
        if (stamp.exists) {
            newest = std::max(newest, stamp.written);
        }
    }
    return newest;
}
