#include "kernel/systems/discretesystemtable.h"

#include <unordered_set>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

DiscreteSystem* DiscreteSystemTable::Valid(int index, const char* error)
{
    if (index >= 0 && index < s.discreteSystems.count && s.discreteSystems[index]) return s.discreteSystems[index];
    if (error) Simulator::ShowErrorMessage(error);
    return nullptr;
}

int DiscreteSystemTable::Create(MyCString& name, int triggered)
{
    DiscreteSystem* system = nullptr;
    for (int i = 0; i < s.discreteSystemCache.count; ++i) {
        DiscreteSystem* cached = s.discreteSystemCache[i];
        if (cached && cached->name.Compare(name) == 0) {
            s.discreteSystemCache.SetAt(i, nullptr);
            cached->triggered = triggered;
            for (int j = 0; j < s.discreteSystems.count; ++j)
                if (s.discreteSystems[j] == cached) return j;
            system = cached;
            break;
        }
    }
    if (!system) system = new DiscreteSystem(&s, name, triggered);
    for (int i = 0; i < s.discreteSystems.count; ++i) {
        if (!s.discreteSystems[i]) {
            s.discreteSystems.SetAt(i, system);
            return i;
        }
    }
    int index = s.discreteSystems.Add(system);
    if (index < 0) delete system;
    return index;
}

namespace {

using InstructionSet = std::unordered_set<Instruction*>;

void CollectItems(const MyCArray<Instruction*>& items, InstructionSet& into)
{
    for (int i = 0; i < items.count; ++i) into.insert(items[i]);
}

void RemoveFrom(MyCArray<Instruction*>& registry, const InstructionSet& gone)
{
    for (int i = registry.count - 1; i >= 0; --i)
        if (gone.count(registry[i])) registry.RemoveAt(i);
}

// Deletes the time events of the list that watch one of the two cells and
// adds them to `gone`.
void DeleteWatchers(MyCArray<Instruction*>& items, const double* a, const double* b, InstructionSet& gone)
{
    for (int i = items.count - 1; i >= 0; --i) {
        Instruction* item = items[i];
        if (item->index != 0 && item->p == nullptr && (item->q == a || item->q == b) && item->r == nullptr) {
            gone.insert(item);
            items.RemoveAt(i);
            delete item;
        }
    }
}

}  // namespace

// The system's instructions go with it, and so must every pointer to them:
// the registries of the Simulator and the time events it added to the
// continuous output list to watch its sample and hold times.
void DiscreteSystemTable::Delete(int index)
{
    DiscreteSystem* system = Valid(index, nullptr);
    if (!system) return;
    s.discreteSystems.SetAt(index, nullptr);
    // A run that keeps its preparation samples from this list without
    // rebuilding it, so the entry goes rather than leaving an empty slot.
    for (int i = s.sampledSystems.count - 1; i >= 0; --i)
        if (s.sampledSystems[i] == system) s.sampledSystems.RemoveAt(i);
    // A cached system lives on for the next translation, but the watchers and
    // registrations of this run still go: the cache may free it before the
    // run that would use them.
    bool cached = false;
    for (int i = 0; i < s.discreteSystemCache.count && !cached; ++i) cached = s.discreteSystemCache[i] == system;
    InstructionSet gone;
    CollectItems(system->dynamicList->items, gone);
    CollectItems(system->dynamicList->savedItems, gone);
    CollectItems(system->holdList, gone);
    CollectItems(system->cachedHoldList, gone);
    InstructionList* output = s.continuousSystem->outputList;
    const int before = output->items.count;
    DeleteWatchers(output->items, &system->nextSampleTime, &system->nextHoldTime, gone);
    if (output->items.count != before) output->Renumber();
    MyCArray<Instruction*>& saved = output->savedItems;
    const int savedBefore = saved.count;
    DeleteWatchers(saved, &system->nextSampleTime, &system->nextHoldTime, gone);
    if (saved.count != savedBefore && saved.count > 0) {
        for (int i = 0; i < saved.count; ++i) saved[i]->index = i;
        saved[saved.count - 1]->index = 0;
    }
    for (MyCArray<Instruction*>* registry :
         {&s.stateEvents, &s.timeEvents, &s.crossedEvents, &s.holds, &s.delays, &s.timeDelays, &s.dllInstructions,
          &s.matlabInstructions, &s.pendingResets, &s.randomInstructions, &s.runCache.stateEvents,
          &s.runCache.timeEvents, &s.runCache.holds, &s.runCache.delays, &s.runCache.timeDelays,
          &s.runCache.dllInstructions, &s.runCache.matlabInstructions, &s.runCache.randomInstructions})
        RemoveFrom(*registry, gone);
    if (!cached) delete system;
}

int DiscreteSystemTable::IndexFromName(MyCString& name)
{
    for (int i = 0; i < s.discreteSystems.count; ++i)
        if (s.discreteSystems[i] && s.discreteSystems[i]->name.Compare(name) == 0) return i;
    return -1;
}

void DiscreteSystemTable::TransferToCache()
{
    ClearCache();
    for (int i = 0; i < s.discreteSystems.count; ++i) s.discreteSystemCache.Add(s.discreteSystems[i]);
}

void DiscreteSystemTable::ClearCache()
{
    for (int i = 0; i < s.discreteSystemCache.count; ++i) {
        DiscreteSystem* cached = s.discreteSystemCache[i];
        if (!cached) continue;
        bool inUse = false;
        for (int j = 0; j < s.discreteSystems.count && !inUse; ++j) inUse = s.discreteSystems[j] == cached;
        if (!inUse) delete cached;
    }
    s.discreteSystemCache.RemoveAll();
}
