#include "tools/korvex/memoryreserve.h"

#include <sys/mman.h>

MemoryReserve::MemoryReserve(std::size_t bytes)
{
    // Without the room (memory short already) the driver goes on as it
    // would without a reserve.
    void* room = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room != MAP_FAILED) {
        room_ = room;
        bytes_ = bytes;
    }
}

void MemoryReserve::Release()
{
    if (room_) ::munmap(room_, bytes_);
    room_ = nullptr;
    bytes_ = 0;
}
