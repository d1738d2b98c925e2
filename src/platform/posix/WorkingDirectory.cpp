/*
 * Asks the system for the process's directory and its executable's folder, turning a failure into
 * an empty string.
 */
#include "platform/posix/WorkingDirectory.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>

std::string workingDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    return buffer;
}

std::string executableFolder() {
    std::error_code unreadable;
    // With the error code passed in, an unreadable link is reported there instead of thrown.
    const std::filesystem::path executable =
        std::filesystem::read_symlink("/proc/self/exe", unreadable);
    return unreadable ? std::string() : executable.parent_path().string();
}
