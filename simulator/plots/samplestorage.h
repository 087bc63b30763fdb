#pragma once
// Sample storage: the buffers of the recorded runs. Small buffers come from
// the C heap. Large ones are mappings of their own: they grow by remapping
// instead of copying, ask for transparent huge pages from 2 MiB on, and go
// back to a pool when freed (up to a bound), so that the next run records
// into pages that are already there instead of faulting in fresh ones.

#include <cstddef>

namespace samplestorage {

// A buffer of at least `bytes`; `reserved` receives its real size. Null
// (reserved 0) when there is no memory.
double* Allocate(std::size_t bytes, std::size_t& reserved);
// The buffer made at least `bytes` large, keeping its first `keep` bytes;
// `reserved` is updated. Null when there is no memory; the old buffer is
// then untouched.
double* Enlarge(double* buffer, std::size_t& reserved, std::size_t bytes, std::size_t keep);
// Frees a buffer of Allocate or Enlarge with its reserved size.
void Free(double* buffer, std::size_t reserved);
// The bytes the pool holds for reuse.
std::size_t PooledBytes();

}  // namespace samplestorage
