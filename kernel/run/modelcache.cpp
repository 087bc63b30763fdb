/*
 * Moves a model out of the simulator and back by the same two walks, one over the registries and
 * one over the scalars, so that both directions cover the same members. Registries change hands by
 * a swap that leaves their source empty, while scalars are copied and keep their values in the
 * simulator. There is one cache, in s.runCache, so a Cache needs its Restore before the next
 * Cache.
 */
#include "kernel/run/modelcache.h"

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

void MoveRegistry(MyCArray<Instruction*>& from, MyCArray<Instruction*>& to)
{
    // What the target held is dropped first, so that the swap leaves the source empty instead of
    // handing it old entries.
    to.RemoveAll();
    from.Swap(to);
    from.growBy = to.growBy = 1;
}

// Calls move(live, cached) for each registry the cache keeps.
template <class Move>
void ForEachRegistry(Simulator& s, Move move)
{
    SimulatorRunCache& c = s.runCache;
    move(s.stateEvents, c.stateEvents);
    move(s.timeEvents, c.timeEvents);
    move(s.holds, c.holds);
    move(s.delays, c.delays);
    move(s.timeDelays, c.timeDelays);
    move(s.dllInstructions, c.dllInstructions);
    move(s.matlabInstructions, c.matlabInstructions);
    move(s.randomInstructions, c.randomInstructions);
}

// Calls copy(live, cached) for each run scalar the cache keeps.
template <class Copy>
void ForEachScalar(Simulator& s, Copy copy)
{
    SimulatorRunCache& c = s.runCache;
    copy(s.time, c.time);
    copy(s.timeDelayUpdatePending, c.timeDelayUpdatePending);
    copy(s.delayUpdatePending, c.delayUpdatePending);
    copy(s.hasEvents, c.hasEvents);
    copy(s.startTime, c.startTime);
    copy(s.finishTime, c.finishTime);
    copy(s.stopRequested, c.stopRequested);
    copy(s.initializing, c.initializing);
    copy(s.initialCalculation, c.initialCalculation);
    copy(s.eventPending, c.eventPending);
    copy(s.resetPending, c.resetPending);
    copy(s.preInitialized, c.preInitialized);
    copy(s.rememberedTime, c.rememberedTime);
}

}  // namespace

void ModelCache::Cache()
{
    s.continuousSystem->CacheInstructions();
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i]) s.discreteSystems[i]->CacheInstructions();
    ForEachRegistry(s, [](auto& live, auto& cached) { MoveRegistry(live, cached); });
    ForEachScalar(s, [](auto& live, auto& cached) { cached = live; });
}

void ModelCache::Restore()
{
    s.continuousSystem->RestoreInstructions();
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i]) s.discreteSystems[i]->RestoreInstructions();
    // With the arguments turned round, what the temporary model registered is dropped before the
    // cached entries come back. The cache is empty afterwards: a second Restore would empty the
    // live registries.
    ForEachRegistry(s, [](auto& live, auto& cached) { MoveRegistry(cached, live); });
    ForEachScalar(s, [](auto& live, auto& cached) { live = cached; });
}
