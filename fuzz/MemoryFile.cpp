#include "MemoryFile.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::abort();
}

} // namespace

MemoryFile::MemoryFile(const char* name) {
    descriptor = memfd_create(name, MFD_CLOEXEC);
    if (descriptor < 0) {
        fail("memfd_create");
    }
    // Opening the descriptor's /proc entry opens the file itself with an offset of its own, so
    // the loader's reads never move ours.
    filePath = "/proc/self/fd/" + std::to_string(descriptor);
}

MemoryFile::~MemoryFile() {
    close(descriptor);
}

void MemoryFile::write(const std::uint8_t* bytes, std::size_t size) {
    if (ftruncate(descriptor, 0) != 0) {
        fail("ftruncate");
    }
    std::size_t written = 0;
    while (written < size) {
        const ssize_t count =
            pwrite(descriptor, bytes + written, size - written, static_cast<off_t>(written));
        if (count <= 0) {
            fail("pwrite");
        }
        written += static_cast<std::size_t>(count);
    }
}
