#pragma once
// The problem of a method that nobody has handed one yet: no states, no
// time to run over, nothing to evaluate. Such a method can be configured
// and written to an experiment; an explicit method refuses to start on it,
// and no step of any method reads or moves anything.

#include "kernel/methods/integrationproblem.h"

// One shared instance; it keeps nothing, so it is safe to share.
IntegrationProblem& DetachedProblem();
