/*
 * Maps whole pages for generated code and takes them through a fixed order: Allocate gives a
 * read-write block, the caller fills it through Data, and MakeExecutable trades write access for
 * execute. Release unmaps the block and returns the object to its empty state. Two process-wide
 * counters, set by RefuseForTesting, make either step fail on demand.
 */
#include "kernel/warp/executablememory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace warp {

namespace {

std::atomic<int> refusedAllocations{0};
std::atomic<int> refusedProtections{0};

bool Refuse(std::atomic<int>& count)
{
    int left = count.load();
    while (left > 0)
        if (count.compare_exchange_weak(left, left - 1)) return true;
    return false;
}

}  // namespace

void ExecutableMemory::RefuseForTesting(int allocations, int protections)
{
    refusedAllocations = allocations;
    refusedProtections = protections;
}

ExecutableMemory::~ExecutableMemory() { Release(); }

bool ExecutableMemory::Allocate(std::size_t bytes)
{
    Release();
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (bytes == 0 || bytes > SIZE_MAX - page || Refuse(refusedAllocations)) return false;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes map 8192. The bound tested above
    // keeps this sum from wrapping.
    const std::size_t mapped = (bytes + page - 1) / page * page;
    void* block = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
    data = static_cast<unsigned char*>(block);
    size = mapped;
    return true;
}

bool ExecutableMemory::MakeExecutable()
{
    if (!data || Refuse(refusedProtections) || mprotect(data, size, PROT_READ | PROT_EXEC) != 0) return false;
    // Code written through a data mapping needs no cache flush on x86-64.
    executable = true;
    return true;
}

void ExecutableMemory::Release()
{
    if (data) munmap(data, size);
    data = nullptr;
    size = 0;
    executable = false;
}

}  // namespace warp
