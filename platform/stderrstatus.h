#pragma once
// A status line on a terminal's standard error (a run's progress) that
// other lines do not run into: each line echoed to standard error while the
// status is shown clears it first, and the status is drawn anew at its next
// change.

#include <string>

#include "platform/export.h"

namespace platform {

// Shows `text` as the status line, in place of the one before.
KVX_PLATFORM_API void ShowStderrStatus(const std::string& text);
// Clears the status line, if one is shown.
KVX_PLATFORM_API void ClearStderrStatus();
// For a writer of whole lines to standard error, which it holds
// (flockfile) meanwhile: clears the status line first, if one is shown.
KVX_PLATFORM_API void ClearStderrStatusLocked();

}  // namespace platform
