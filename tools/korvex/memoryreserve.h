#pragma once
// Room held back while a run fills memory with its results. Given back
// once the run has ended, it lets the driver write out what was recorded
// even when the run ended for want of memory. The room is mapped but never
// touched: it counts against an address-space limit and a strict commit
// limit, which is where allocations fail, without taking real memory.

#include <cstddef>

class MemoryReserve {
public:
    explicit MemoryReserve(std::size_t bytes);
    ~MemoryReserve() { Release(); }
    MemoryReserve(const MemoryReserve&) = delete;
    MemoryReserve& operator=(const MemoryReserve&) = delete;

    // Gives the room back (once; later calls do nothing).
    void Release();

private:
    void* room_ = nullptr;
    std::size_t bytes_ = 0;
};
