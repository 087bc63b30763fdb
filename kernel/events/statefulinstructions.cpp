/*
 * Runs one action over a registry of the Simulator, or inserts delay updates into the continuous
 * system's output list. The registries and pending flags belong to the Simulator; this class keeps
 * only a reference to it. Remember must come before Restore, which puts back what it stored.
 */
#include "kernel/events/statefulinstructions.h"

#include "kernel/events/delayinstructions.h"
#include "kernel/events/eventinstructions.h"
#include "kernel/events/noiseinstructions.h"
#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"

namespace {

template <class T>
void ForEach(MyCArray<Instruction*>& registry, void (T::*action)())
{
    // The cast is unchecked, so a registry may hold only T or its subclasses; virtual actions such
    // as Reseed still reach the override.
    for (int i = 0; i < registry.count; ++i) (static_cast<T*>(registry[i])->*action)();
}

template <class T>
void AppendToOutputList(Simulator& s)
{
    InstructionList* list = s.continuousSystem->outputList;
    // The closing sentinel's place: with 5 items the new one gets index 4 and the sentinel moves
    // to 5.
    const int at = list->items.count - 1;
    list->items.InsertAt(at, new T(at, &s));
}

}  // namespace

void StatefulInstructions::ResetStateEvents() { ForEach(s.stateEvents, &rstInstruction::ResetState); }

int StatefulInstructions::AppendUpdateInstructions()
{
    int changed = 0;
    if (s.timeDelayUpdatePending) {
        AppendToOutputList<tdlUpdateInstruction>(s);
        // Cleared so that a later call does not append a second update.
        s.timeDelayUpdatePending = 0;
        changed = 1;
    }
    if (s.delayUpdatePending) {
        AppendToOutputList<delayUpdateInstruction>(s);
        s.delayUpdatePending = 0;
        changed = 1;
    }
    return changed;
}

void StatefulInstructions::UpdateDelays() { ForEach(s.delays, &delayInstruction::SampleInput); }

void StatefulInstructions::UpdateTimeDelays() { ForEach(s.timeDelays, &timeDelayInstruction::StoreSample); }

void StatefulInstructions::ReseedNoise() { ForEach(s.randomInstructions, &ranInstruction::Reseed); }

void StatefulInstructions::Remember()
{
    ForEach(s.delays, &delayInstruction::RememberState);
    ForEach(s.stateEvents, &rstInstruction::RememberState);
    ForEach(s.timeEvents, &timeEventInstruction::RememberState);
}

void StatefulInstructions::Restore()
{
    ForEach(s.delays, &delayInstruction::RestoreState);
    // Time delays have no part in Remember; they go back by time, so rememberedTime must already
    // be set.
    for (int i = 0; i < s.timeDelays.count; ++i)
        static_cast<timeDelayInstruction*>(s.timeDelays[i])->RestoreToTime(s.rememberedTime);
    ForEach(s.stateEvents, &rstInstruction::RestoreState);
    ForEach(s.timeEvents, &timeEventInstruction::RestoreState);
}
