#pragma once
// The state vectors of the systems: plain double buffers with one spare
// entry, because callers index one past the last element.

#include <cstring>

namespace kernel {

// n + 1 zeroed entries.
inline double* NewVector(int n) { return new double[static_cast<unsigned>(n < 0 ? 0 : n) + 1u](); }

inline void FreeVector(double*& v)
{
    delete[] v;
    v = nullptr;
}

inline void CopyVector(double* to, const double* from, int n)
{
    if (n > 0 && to && from && to != from) std::memmove(to, from, sizeof(double) * static_cast<unsigned>(n));
}

inline void ZeroVector(double* v, int n)
{
    if (n > 0 && v) std::memset(v, 0, sizeof(double) * static_cast<unsigned>(n));
}

}  // namespace kernel
