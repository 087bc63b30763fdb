#pragma once
// Sample storage: the buffers of the recorded runs. A run's first samples
// come from the C heap, where a short run doubles its buffer (4 KiB at
// most). A run that outgrows them moves, once, into a slot of
// its own in one large address range that is reserved at first use and paged
// in only as samples are written: a growing run is never copied or remapped
// again. Freed slots go back to a pool that keeps their pages (up to a
// bound), so the next run records into pages that are already there instead
// of faulting in fresh ones.

#include <cstddef>
#include <vector>

namespace samplestorage {

// A buffer of at least `bytes`; `reserved` receives its real size. Null
// (reserved 0) when there is no memory.
double* Allocate(std::size_t bytes, std::size_t& reserved);
// The buffer made at least `bytes` large, keeping its first `keep` bytes;
// `reserved` is updated. Null when there is no memory; the old buffer is
// then untouched.
double* Enlarge(double* buffer, std::size_t& reserved, std::size_t bytes, std::size_t keep);
// Buffers for `count` runs of `bytes` each, side by side in one mapping
// that is paged in as they are written, in large pages where the system
// gives them: runs whose length is known beforehand never grow, and a run
// of hundreds of columns takes a few page faults instead of one per page of
// every column. `reserved` receives each buffer's size. False (nothing
// allocated) when there is no memory. Each buffer is freed with Free; the
// mapping goes when the last of them does.
bool AllocateSideBySide(std::size_t count, std::size_t bytes, std::vector<double*>& buffers, std::size_t& reserved);
// Frees a buffer of Allocate, Enlarge or AllocateSideBySide with its
// reserved size; `used` is how much of it was written.
void Free(double* buffer, std::size_t reserved, std::size_t used);
// The bytes the pool holds paged in for reuse.
std::size_t PooledBytes();

}  // namespace samplestorage
