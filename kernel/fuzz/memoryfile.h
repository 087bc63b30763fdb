#pragma once
// A fuzz input as a file: the readers open files by name, and a memory file
// has one under /proc.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFile {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd(::memfd_create("fuzz", 0))
    {
        std::size_t written = 0;
        while (fd >= 0 && written < size) {
            ssize_t n = ::write(fd, data + written, size - written);
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        if (fd >= 0) name = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile()
    {
        if (fd >= 0) ::close(fd);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool Ok() const { return fd >= 0; }
    const char* Name() const { return name.c_str(); }

    int fd;

private:
    std::string name;
};
