/*
 * Turns a leak's path into a text file beside the map, or clears a leftover file when there is no
 * leak. The path is first subdivided into closely spaced points, then formatted in memory, and
 * only then is the file opened and written in one go. Failures end up as warnings in the caller's
 * message list, located at the point file's path.
 */
#include "level/PointFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// To a thousandth of a unit: the path's points are portal centres, whose last digits mean
// nothing to an editor; adding +0 keeps "-0" out of the file.
void appendNumber(std::string& text, double value) {
    const double rounded = std::round(value * 1000.0) / 1000.0 + 0.0;
    char buffer[64];
    // Without a format argument, to_chars gives the shortest text that reads back as the same
    // double, well within the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    text.append(buffer, result.ptr);
}

} // namespace

std::string pointFilePath(const std::string& mapPath) {
    return fs::path(mapPath).replace_extension(".pts").string();
}

std::vector<Vector3d> pointFilePoints(const std::vector<Vector3d>& path) {
    std::vector<Vector3d> points;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3d& from = path[i];
        const Vector3d step = path[i + 1] - from;
        const double steps = std::ceil(length(step) / POINT_FILE_SPACING);
        // A segment of 20 units gives ceil(2.5) = 3 points, at 0, 6.67 and 13.33; its end is the
        // next segment's first point. The minimum of 1 keeps a zero-length segment's point.
        const int count = std::max(1, static_cast<int>(steps));
        for (int k = 0; k < count; ++k) {
            points.push_back(from + step * (static_cast<double>(k) / count));
        }
    }
    if (!path.empty()) {
        points.push_back(path.back());
    }
    return points;
}

std::string pointFileText(const std::vector<Vector3d>& points) {
    std::string text;
    for (const Vector3d& point : points) {
        appendNumber(text, point.x);
        text += ' ';
        appendNumber(text, point.y);
        text += ' ';
        appendNumber(text, point.z);
        text += '\n';
    }
    return text;
}

void writePointFile(const std::string& mapPath, const std::optional<LevelLeak>& leak,
                    std::vector<MapMessage>& messages) {
    const std::string path = pointFilePath(mapPath);
    const auto warn = [&](const std::string& text) {
        messages.push_back(mapMessage(MessageSeverity::Warning, path, {}, text));
    };
    if (!leak) {
        // Only a file of ours is removed: a folder of that name is not a point file.
        std::error_code failure;
        // A missing file is not a regular file, so the usual sealed level passes silently.
        if (fs::is_regular_file(path, failure) && !fs::remove(path, failure) && failure) {
            warn("cannot remove the point file of the earlier leak (" + failure.message() + ")");
        }
        return;
    }
    const std::string text = pointFileText(pointFilePoints(leak->path));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        warn("cannot write the point file (" + std::generic_category().message(errno) + ")");
        return;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Closing flushes buffered bytes, so a full disk may only show here; it runs even after a
    // short write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        warn("cannot write the point file (the write failed)");
    }
}
