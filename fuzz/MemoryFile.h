// A file that lives in memory with a path any loader can open. The fuzz targets write each input
// into it before handing the path to a loader that reads files, so a run costs no disk traffic
// and a crashed process leaves nothing behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
public:
    // name only labels the file in /proc; the file is created empty.
    explicit MemoryFile(const char* name);
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Replaces the whole contents with size bytes.
    void write(const std::uint8_t* bytes, std::size_t size);
    // A path that opens the file afresh, at its start, every time it is opened.
    const std::string& path() const { return filePath; }

private:
    int descriptor = -1;
    std::string filePath;
};
