#pragma once
// The guard of the simulator library's exports: an error thrown inside one
// is written to the message log and the export gives its neutral result.

#include <utility>

#include "exportguard.h"
#include "simulator/app/messagelog.h"

template <class Result, class Body>
Result GuardedExport(Result neutral, Body&& body) noexcept
{
    return kvx::GuardExport(neutral, PostLogError, std::forward<Body>(body));
}

template <class Body>
void GuardedExport(Body&& body) noexcept
{
    kvx::GuardExport(PostLogError, std::forward<Body>(body));
}
