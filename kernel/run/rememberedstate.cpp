/*
 * Saves one point of the run and returns to it: SetBack needs an earlier Remember, and puts the
 * saved parts back before it evaluates the model, so that the evaluation sees a single point.
 */
#include "kernel/run/rememberedstate.h"

#include "kernel/events/statefulinstructions.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/vectors.h"

void RememberedState::Remember()
{
    s.continuousSystem->RememberState();
    StatefulInstructions(s).Remember();
    s.rememberedTime = s.time;
    if (s.integrationMethod) s.integrationMethod->RememberState();
}

void RememberedState::SetBack()
{
    ContinuousSystem* system = s.continuousSystem;
    s.time = s.rememberedTime;
    // With 3 independent states, 1 dependent and no others, n is 4 and 5 elements are copied.
    const int n = system->nIndep + system->nDep + system->nAlgLoop + system->nConstraints;
    kernel::CopyVector(system->states, system->previousStates, n + 1);
    // The dependent part of the rates is filled from the same remembered slots as the dependent
    // states.
    if (system->nDep > 0)
        kernel::CopyVector(system->rates + system->nIndep, system->previousStates + system->nIndep, system->nDep);
    StatefulInstructions(s).Restore();
    if (s.integrationMethod) s.integrationMethod->SetBackRememberedState();
    system->StatesToSegments();
    s.CalculateOnce(1);
}
