#include "simulator/plots/samplestorage.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace samplestorage {
namespace {

// From here on a buffer is a mapping of its own.
constexpr std::size_t kMappedFrom = 64 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Freed mappings kept for reuse; beyond this they go back to the system.
constexpr std::size_t kPoolLimit = 256 * 1024 * 1024;

std::size_t RoundToPages(std::size_t bytes)
{
    static const std::size_t page = [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        return size > 0 ? static_cast<std::size_t>(size) : std::size_t{4096};
    }();
    return (bytes + page - 1) / page * page;
}

void AdviseHugePages([[maybe_unused]] void* buffer, [[maybe_unused]] std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePage) ::madvise(buffer, bytes, MADV_HUGEPAGE);
#endif
}

// Freed mappings by size. Never destroyed: arrays may be freed by static
// destructors after this file's would have run.
struct Pool {
    std::mutex mutex;
    std::multimap<std::size_t, void*> mappings;
    std::size_t bytes = 0;
};

Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

// The smallest pooled mapping of at least `bytes`, or null.
void* TakePooled(std::size_t bytes, std::size_t& reserved)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    const auto it = pool.mappings.lower_bound(bytes);
    if (it == pool.mappings.end()) return nullptr;
    reserved = it->first;
    void* mapping = it->second;
    pool.bytes -= it->first;
    pool.mappings.erase(it);
    return mapping;
}

double* Map(std::size_t bytes, std::size_t& reserved)
{
    const std::size_t size = RoundToPages(bytes);
    if (void* pooled = TakePooled(size, reserved)) return static_cast<double*>(pooled);
    void* mapping = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        reserved = 0;
        return nullptr;
    }
    AdviseHugePages(mapping, size);
    reserved = size;
    return static_cast<double*>(mapping);
}

}  // namespace

double* Allocate(std::size_t bytes, std::size_t& reserved)
{
    if (bytes >= kMappedFrom) return Map(bytes, reserved);
    // A pooled mapping (paged in, and room to grow without copying) is
    // better than fresh heap even for a small start.
    if (void* pooled = TakePooled(bytes, reserved)) return static_cast<double*>(pooled);
    void* buffer = std::malloc(bytes ? bytes : 1);
    reserved = buffer ? bytes : 0;
    return static_cast<double*>(buffer);
}

double* Enlarge(double* buffer, std::size_t& reserved, std::size_t bytes, std::size_t keep)
{
    if (buffer && bytes <= reserved) return buffer;
    if (!buffer || reserved < kMappedFrom) {
        if (bytes < kMappedFrom) {
            void* grown = std::realloc(buffer, bytes ? bytes : 1);
            if (grown) reserved = bytes;
            return static_cast<double*>(grown);
        }
        std::size_t size = 0;
        double* mapped = Map(bytes, size);
        if (!mapped) return nullptr;
        if (buffer && keep) std::memcpy(mapped, buffer, keep);
        std::free(buffer);
        reserved = size;
        return mapped;
    }
    // The kernel moves the pages: nothing is copied.
    const std::size_t size = RoundToPages(bytes);
    void* grown = ::mremap(buffer, reserved, size, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    AdviseHugePages(grown, size);
    reserved = size;
    return static_cast<double*>(grown);
}

void Free(double* buffer, std::size_t reserved)
{
    if (!buffer) return;
    if (reserved < kMappedFrom) {
        std::free(buffer);
        return;
    }
    {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.mutex);
        if (pool.bytes + reserved <= kPoolLimit) {
            pool.mappings.emplace(reserved, buffer);
            pool.bytes += reserved;
            return;
        }
    }
    ::munmap(buffer, reserved);
}

std::size_t PooledBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    return pool.bytes;
}

}  // namespace samplestorage
