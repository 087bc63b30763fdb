#include "kernel/run/modelcache.h"

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

void MoveRegistry(MyCArray<Instruction*>& from, MyCArray<Instruction*>& to)
{
    to.RemoveAll();
    from.Swap(to);
    from.growBy = to.growBy = 1;
}

}  // namespace

void ModelCache::Cache()
{
    s.continuousSystem->CacheInstructions();
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i]) s.discreteSystems[i]->CacheInstructions();
    MoveRegistry(s.stateEvents, s.runCache.stateEvents);
    MoveRegistry(s.timeEvents, s.runCache.timeEvents);
    MoveRegistry(s.holds, s.runCache.holds);
    MoveRegistry(s.delays, s.runCache.delays);
    MoveRegistry(s.timeDelays, s.runCache.timeDelays);
    MoveRegistry(s.dllInstructions, s.runCache.dllInstructions);
    MoveRegistry(s.matlabInstructions, s.runCache.matlabInstructions);
    MoveRegistry(s.randomInstructions, s.runCache.randomInstructions);
    s.runCache.time = s.time;
    s.runCache.timeDelayUpdatePending = s.timeDelayUpdatePending;
    s.runCache.delayUpdatePending = s.delayUpdatePending;
    s.runCache.hasEvents = s.hasEvents;
    s.runCache.startTime = s.startTime;
    s.runCache.finishTime = s.finishTime;
    s.runCache.stopRequested = s.stopRequested;
    s.runCache.initializing = s.initializing;
    s.runCache.initialCalculation = s.initialCalculation;
    s.runCache.eventPending = s.eventPending;
    s.runCache.resetPending = s.resetPending;
    s.runCache.preInitialized = s.preInitialized;
    s.runCache.rememberedTime = s.rememberedTime;
}

void ModelCache::Restore()
{
    s.continuousSystem->RestoreInstructions();
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i]) s.discreteSystems[i]->RestoreInstructions();
    MoveRegistry(s.runCache.stateEvents, s.stateEvents);
    MoveRegistry(s.runCache.timeEvents, s.timeEvents);
    MoveRegistry(s.runCache.holds, s.holds);
    MoveRegistry(s.runCache.delays, s.delays);
    MoveRegistry(s.runCache.timeDelays, s.timeDelays);
    MoveRegistry(s.runCache.dllInstructions, s.dllInstructions);
    MoveRegistry(s.runCache.matlabInstructions, s.matlabInstructions);
    MoveRegistry(s.runCache.randomInstructions, s.randomInstructions);
    s.time = s.runCache.time;
    s.timeDelayUpdatePending = s.runCache.timeDelayUpdatePending;
    s.delayUpdatePending = s.runCache.delayUpdatePending;
    s.hasEvents = s.runCache.hasEvents;
    s.startTime = s.runCache.startTime;
    s.finishTime = s.runCache.finishTime;
    s.stopRequested = s.runCache.stopRequested;
    s.initializing = s.runCache.initializing;
    s.initialCalculation = s.runCache.initialCalculation;
    s.eventPending = s.runCache.eventPending;
    s.resetPending = s.runCache.resetPending;
    s.preInitialized = s.runCache.preInitialized;
    s.rememberedTime = s.runCache.rememberedTime;
}
