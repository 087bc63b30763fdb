#pragma once
// Steps that must not be cut in two by a stop from outside (the renames
// that put a set of files in place): while one is under way, the
// termination signals (SIGTERM, SIGINT, SIGHUP) whose action is the
// default, ending the process, are held and delivered when the last such
// step ends, so the process ends after it, as it would have just before
// it. Signals the program handles itself are left to its handlers; SIGKILL
// cannot be held.

#include "platform/export.h"

namespace platform {

class KVX_PLATFORM_API DeferredTerminationSignals {
public:
    DeferredTerminationSignals();
    ~DeferredTerminationSignals();
    DeferredTerminationSignals(const DeferredTerminationSignals&) = delete;
    DeferredTerminationSignals& operator=(const DeferredTerminationSignals&) = delete;
};

}  // namespace platform
