// Whether the files a level was built from have changed, and for how long they have stood still.
// Files are compared by existence, size and modification time, looked at by polling, which every
// system offers alike. Editors save in several writes, or write another file and rename it over
// the first: what was read from the files holds only once they have stood still for a while.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

struct FileStamp {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written{};

    bool operator==(const FileStamp&) const = default;
};

// The file as it is now; a file that cannot be looked at does not exist.
FileStamp stampOf(const std::filesystem::path& file);

// How often the files are looked at, and how long they must stay unchanged after a change.
inline constexpr std::chrono::milliseconds FILE_POLL_INTERVAL{50};
inline constexpr std::chrono::milliseconds FILE_STILL_TIME{150};

class FileWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Watches these files from now on. A file already watched keeps the stamp the watch last saw;
    // a new one starts from its stamp given (parallel to files), or from how it is now when none
    // is given. A file already different from its stamp counts as changed at the next look.
    void watch(std::vector<std::filesystem::path> files, std::vector<FileStamp> given);
    const std::vector<std::filesystem::path>& files() const { return paths; }

    // Looks at the files, at most once per FILE_POLL_INTERVAL.
    void look(Clock::time_point now);
    // The looks so far that found a file different from the look before.
    int changes() const { return changeCount; }
    // Whether, as of the last look, no file has changed for FILE_STILL_TIME.
    bool still(Clock::time_point now) const {
        return changeCount == 0 || now - lastChange >= FILE_STILL_TIME;
    }
    // The newest modification time among the files that exist as last looked at (the clock's
    // earliest time when none does).
    std::filesystem::file_time_type newestWrite() const;

private:
    std::vector<std::filesystem::path> paths;
    std::vector<FileStamp> stamps;
    Clock::time_point lastLook{};
    Clock::time_point lastChange{};
    int changeCount = 0;
};
