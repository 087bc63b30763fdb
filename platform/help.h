#pragma once
// The help launcher. A topic is shown by the viewer named in
// $KORVEX_HELP_VIEWER, started without a shell with the single argument
// "book::/topic". Without a viewer the request is written to the trace.
// Every request is recorded, so that tests can read the last ones.

#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

struct HelpRequest {
    std::string book;
    std::string topic;
    std::string argument;  // "book::/topic"
    std::string viewer;    // empty when none was named
    bool started = false;  // the viewer process was started
};

// False only when a viewer is named and cannot be started. The viewer is
// looked up on PATH when its name has no '/'.
KVX_PLATFORM_API bool ShowHelpTopic(const std::string& book, const std::string& topic);

// The last requests (at most 32), oldest first; and a way to forget them.
KVX_PLATFORM_API std::vector<HelpRequest> HelpRequests();
KVX_PLATFORM_API void ClearHelpRequests();

// Waits (real milliseconds) for the viewers started so far to end, and
// reaps them; false when some still run at the time-out.
KVX_PLATFORM_API bool WaitForHelpViewers(int timeoutMs);

}  // namespace platform
