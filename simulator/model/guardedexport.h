#pragma once
// The guard of the simulator library's exports: an error thrown inside one
// is written to the message log and the export gives its neutral result.

#include "exportguard.h"
#include "simulator/app/messagelog.h"

inline constexpr kvx::ExportGuard<PostLogError> GuardedExport{};
