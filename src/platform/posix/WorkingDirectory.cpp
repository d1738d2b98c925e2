/*
 * Reads the path through getcwd into a PATH_MAX buffer and copies it out.
 */
#include "platform/posix/WorkingDirectory.h"

#include <unistd.h>

#include <climits>
#include <memory>

std::string workingDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) {
        return {};
    }
    return buffer;
}
