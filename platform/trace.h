#pragma once
// The diagnostic trace: lines meant for developers, never shown to users.
// By default they are dropped, or written to stderr when $KORVEX_TRACE is
// set; tests install a sink to read them.

#include <functional>

#include "platform/export.h"

namespace platform {

KVX_PLATFORM_API void Trace(const char* text);
KVX_PLATFORM_API void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink for trace lines (an empty function restores the default);
// returns the previous sink.
using TraceSink = std::function<void(const char*)>;
KVX_PLATFORM_API TraceSink SetTraceSink(TraceSink sink);

}  // namespace platform
