#pragma once
// The guard of the shell kit's exports: an error thrown inside one is shown
// in a warning box and the export gives its neutral result.

#include <utility>

#include "exportguard.h"
#include "platform/messagebox.h"

namespace shellkit {

inline void ShowExportError(const char* text) { platform::MessageBox(text, "error", platform::MB_ICONWARNING); }

template <class Result, class Body>
Result GuardedExport(Result neutral, Body&& body) noexcept
{
    return kvx::GuardExport(neutral, ShowExportError, std::forward<Body>(body));
}

template <class Body>
void GuardedExport(Body&& body) noexcept
{
    kvx::GuardExport(ShowExportError, std::forward<Body>(body));
}

}  // namespace shellkit
