#include "simulator/plots/samplestorage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace samplestorage {
namespace {

// A run outgrows the heap from here on.
constexpr std::size_t kHeapUpTo = 4096;
// One slot: 2^27 samples, only what is written paged in. A run past it goes
// to a plain mapping.
constexpr std::size_t kSlot = std::size_t(1) << 30;
// Slots in the range (4 TiB of addresses, nothing committed): one mapping
// for all of them, so any number of runs costs the system one area.
constexpr std::size_t kSlots = 4096;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Paged-in memory of freed buffers kept for reuse; beyond this it goes back
// to the system.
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

// The slots and the freed buffers. Never destroyed: arrays may be freed by
// static destructors after this file's would have run.
struct Pool {
    std::mutex mutex;
    char* range = nullptr;  // the slots, reserved at first use
    bool rangeTried = false;
    std::size_t slotsHanded = 0;
    std::vector<std::pair<char*, std::size_t>> freeSlots;  // with their paged-in bytes, warmest last
    std::multimap<std::size_t, void*> mappings;            // plain mappings by size
    std::size_t bytes = 0;
    // Mappings of side-by-side buffers by their start: size and buffers
    // not yet freed.
    std::map<char*, std::pair<std::size_t, std::size_t>> sideBySide;
};

Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

// Where in its slot a run starts: all slots start on the same boundary, and
// runs recorded side by side at one offset would compete for the same cache
// sets, so each starts a page and a cache line further than the one before.
constexpr std::size_t kStagger = 4096 + 64;
constexpr std::size_t kStaggers = 1024;

char* SlotStart(char* range, std::size_t index) { return range + kSlot * index + kStagger * (index % kStaggers); }

// The bytes a slot's run can use.
std::size_t SlotRoom(const Pool& pool, const char* start)
{
    const std::size_t index = static_cast<std::size_t>(start - pool.range) / kSlot;
    return pool.range + kSlot * (index + 1) - start;
}

bool InRange(const Pool& pool, const void* buffer)
{
    const auto* p = static_cast<const char*>(buffer);
    return pool.range && p >= pool.range && p < pool.range + kSlot * kSlots;
}

// The side-by-side mapping that holds the buffer, or end.
std::map<char*, std::pair<std::size_t, std::size_t>>::iterator SideBySideOf(Pool& pool, const void* buffer)
{
    auto* p = static_cast<char*>(const_cast<void*>(buffer));
    auto it = pool.sideBySide.upper_bound(p);
    if (it == pool.sideBySide.begin()) return pool.sideBySide.end();
    --it;
    return p < it->first + it->second.first ? it : pool.sideBySide.end();
}

// A slot (a freed one first) under the pool's lock, or null when the range
// cannot be reserved (strict overcommit) or is used up.
char* TakeSlot(Pool& pool)
{
    if (!pool.freeSlots.empty()) {
        const auto [slot, paged] = pool.freeSlots.back();
        pool.freeSlots.pop_back();
        pool.bytes -= paged;
        return slot;
    }
    if (!pool.rangeTried) {
        pool.rangeTried = true;
        void* range = ::mmap(nullptr, kSlot * kSlots, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range != MAP_FAILED) pool.range = static_cast<char*>(range);
    }
    if (!pool.range || pool.slotsHanded == kSlots) return nullptr;
    return SlotStart(pool.range, pool.slotsHanded++);
}

// A freed slot already paged in, or a pooled mapping of at least `bytes`;
// null when there is none.
void* TakePooled(std::size_t bytes, std::size_t& reserved)
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    if (bytes <= kSlot - kStagger * kStaggers && !pool.freeSlots.empty() && pool.freeSlots.back().second > 0) {
        char* slot = TakeSlot(pool);
        reserved = SlotRoom(pool, slot);
        return slot;
    }
    const auto it = pool.mappings.lower_bound(bytes);
    if (it == pool.mappings.end()) return nullptr;
    reserved = it->first;
    void* mapping = it->second;
    pool.bytes -= it->first;
    pool.mappings.erase(it);
    return mapping;
}

// A slot, or a plain mapping where there is none or `bytes` exceeds one.
double* Map(std::size_t bytes, std::size_t& reserved)
{
    if (bytes <= kSlot - kStagger * kStaggers) {
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.mutex);
        if (char* slot = TakeSlot(pool)) {
            reserved = SlotRoom(pool, slot);
            return reinterpret_cast<double*>(slot);
        }
    }
    // Larger than any heap buffer, so that Free tells them apart.
    const std::size_t size = RoundToPages(std::max(bytes, kHeapUpTo + 1));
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
    // A pooled buffer (paged in, and room to grow without copying) is better
    // than fresh heap even for a small start.
    if (void* pooled = TakePooled(bytes, reserved)) return static_cast<double*>(pooled);
    if (bytes > kHeapUpTo) return Map(bytes, reserved);
    void* buffer = std::malloc(bytes ? bytes : 1);
    reserved = buffer ? bytes : 0;
    return static_cast<double*>(buffer);
}

double* Enlarge(double* buffer, std::size_t& reserved, std::size_t bytes, std::size_t keep)
{
    if (buffer && bytes <= reserved) return buffer;
    Pool& pool = ThePool();
    bool slot = false;
    {
        std::lock_guard<std::mutex> guard(pool.mutex);
        slot = buffer && (InRange(pool, buffer) || SideBySideOf(pool, buffer) != pool.sideBySide.end());
    }
    if (buffer && !slot && reserved <= kHeapUpTo && bytes <= kHeapUpTo) {
        // A short run doubles on the heap.
        void* grown = std::realloc(buffer, bytes);
        if (!grown) return nullptr;
        reserved = bytes;
        return static_cast<double*>(grown);
    }
    if (!buffer || reserved <= kHeapUpTo || slot) {
        // Out of the heap into a slot (the one copy a run makes), or out of
        // a full slot or side-by-side buffer into a mapping.
        std::size_t size = 0;
        double* grown = Map(bytes, size);
        if (!grown) return nullptr;
        if (buffer && keep) std::memcpy(grown, buffer, keep);
        Free(buffer, reserved, keep);
        reserved = size;
        return grown;
    }
    // A plain mapping: the kernel moves the pages, nothing is copied.
    const std::size_t size = RoundToPages(bytes);
    void* grown = ::mremap(buffer, reserved, size, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) return nullptr;
    AdviseHugePages(grown, size);
    reserved = size;
    return static_cast<double*>(grown);
}

void Free(double* buffer, std::size_t reserved, std::size_t used)
{
    if (!buffer) return;
    Pool& pool = ThePool();
    std::unique_lock<std::mutex> guard(pool.mutex);
    if (const auto it = SideBySideOf(pool, buffer); it != pool.sideBySide.end()) {
        if (--it->second.second > 0) return;
        char* start = it->first;
        const std::size_t size = it->second.first;
        pool.sideBySide.erase(it);
        guard.unlock();
        ::munmap(start, size);
        return;
    }
    if (InRange(pool, buffer)) {
        // The pages past what was written (by an earlier run in this slot)
        // go back to the system, so the pool counts every page it keeps;
        // beyond the bound all of them do.
        auto* slot = reinterpret_cast<char*>(buffer);
        const std::size_t room = SlotRoom(pool, slot);
        std::size_t paged = std::min(used, room);
        if (pool.bytes + paged > kPoolLimit) paged = 0;
        // From the first whole page past what is kept.
        const std::size_t keptEnd = RoundToPages(static_cast<std::size_t>(slot - pool.range) + paged);
        const std::size_t slotEnd = static_cast<std::size_t>(slot - pool.range) + room;
        if (keptEnd < slotEnd) ::madvise(pool.range + keptEnd, slotEnd - keptEnd, MADV_DONTNEED);
        pool.bytes += paged;
        // Warm slots are handed out first.
        if (paged)
            pool.freeSlots.emplace_back(slot, paged);
        else
            pool.freeSlots.insert(pool.freeSlots.begin(), {slot, 0});
        return;
    }
    if (reserved <= kHeapUpTo) {
        guard.unlock();
        std::free(buffer);
        return;
    }
    if (pool.bytes + reserved <= kPoolLimit) {
        pool.mappings.emplace(reserved, buffer);
        pool.bytes += reserved;
        return;
    }
    guard.unlock();
    ::munmap(buffer, reserved);
}

bool AllocateSideBySide(std::size_t count, std::size_t bytes, std::vector<double*>& buffers, std::size_t& reserved)
{
    buffers.clear();
    reserved = 0;
    if (count == 0 || bytes == 0) return false;
    // An odd number of cache lines apart, so that the columns' ends, written
    // one after another at every point, fall into different cache sets.
    constexpr std::size_t kLine = 64;
    std::size_t stride = (bytes + kLine - 1) / kLine * kLine;
    if ((stride / kLine) % 2 == 0) stride += kLine;
    if (stride > (std::size_t(1) << 40) / count) return false;
    const std::size_t size = RoundToPages(stride * count);
    // Large pages only where the first point touches each of them anyway
    // and the whole is moderate: otherwise every column would hold a large
    // page ahead of what it has written.
    const bool large = stride <= kHugePage && size <= (std::size_t(512) << 20);
    const std::size_t align = large ? kHugePage : 0;
    void* mapping = ::mmap(nullptr, size + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1, 0);
    if (mapping == MAP_FAILED) return false;
    char* start = static_cast<char*>(mapping);
    if (align) {
        // Trimmed to a large-page boundary at both ends.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + align - 1) / align * align);
        if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
        const std::size_t tail = static_cast<std::size_t>(start + size + align - (aligned + size));
        if (tail) ::munmap(aligned + size, tail);
        start = aligned;
        AdviseHugePages(start, size);
    }
    try {
        buffers.reserve(count);
        Pool& pool = ThePool();
        std::lock_guard<std::mutex> guard(pool.mutex);
        pool.sideBySide.emplace(start, std::make_pair(size, count));
    } catch (...) {
        ::munmap(start, size);
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) buffers.push_back(reinterpret_cast<double*>(start + i * stride));
    reserved = stride;
    return true;
}

std::size_t PooledBytes()
{
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> guard(pool.mutex);
    return pool.bytes;
}

}  // namespace samplestorage
