#pragma once
// The test program's operator new: the allocations of a thread that armed
// failFrom fail from its failFrom-th on (allocations counts them).

namespace failingnew {
extern thread_local int failFrom;
extern thread_local int allocations;
}  // namespace failingnew
