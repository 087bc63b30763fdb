/*
 * Keeps a model's states in two places: the own buffers, which segment 0 points at, and the kernel
 * vectors, which are those same buffers until AllocateStateVectors packs all segments into new
 * ones. A calculation copies the states into the own buffers, executes the dynamic list and copies
 * the resulting rates back. The segments must be in place with their state counts before
 * AllocateStateVectors, which hands out their pointers. FreeStateSegments goes back to the own
 * buffers alone.
 */
#include "kernel/systems/dynamicsystem.h"

#include <cstring>

#include "kernel/instruction.h"
#include "kernel/simulator.h"
#include "kernel/steadystate/steadystatedetector.h"
#include "kernel/systems/vectors.h"

DynamicSystem::DynamicSystem(Simulator* simulator) : simulator(simulator), dynamicList(new InstructionList(simulator))
{
    segments.growBy = 1;
    detectors.growBy = 1;
}

DynamicSystem::~DynamicSystem()
{
    FreeVectors();
    delete dynamicList;
}

void DynamicSystem::FreeVectors()
{
    // Must come first: it tells packed vectors from own buffers by comparing pointers, and with
    // the own pointers already null a shared buffer would be freed twice. The qualified name keeps
    // overrides out.
    DynamicSystem::FreeStateSegments();
    detectors.DeleteAll();
    detectors.growBy = 1;
    kernel::FreeVector(ownStates);
    kernel::FreeVector(ownRates);
    kernel::FreeVector(ownInitialStates);
    kernel::FreeVector(ownPreviousStates);
    states = rates = initialStates = previousStates = nullptr;
    stateCount = ownStateCount = 0;
}

int DynamicSystem::AllocateStatesAndRates(int n)
{
    if (n < 0) n = 0;
    FreeVectors();
    ownStates = kernel::NewVector(n);
    ownRates = kernel::NewVector(n);
    ownInitialStates = kernel::NewVector(n);
    ownPreviousStates = kernel::NewVector(n);
    states = ownStates;
    rates = ownRates;
    initialStates = ownInitialStates;
    previousStates = ownPreviousStates;
    stateCount = ownStateCount = n;
    return 1;
}

void DynamicSystem::ClearInstructions() { dynamicList->Reset(); }

Instruction* DynamicSystem::AddInstruction(const char* mnemonic, double* p, double* q, double* r)
{
    return dynamicList->AddInstruction(mnemonic, p, q, r);
}

StateSegment* DynamicSystem::NewStateSegment() { return new StateSegment(); }

StateSegment* DynamicSystem::GetStateSegment(int index)
{
    if (index < 0 || index >= segments.count) return nullptr;
    return segments[index];
}

void DynamicSystem::CompileInstructions() { dynamicList->Compile(); }

void DynamicSystem::NewPackedVectors(int n)
{
    // A vector that still is the own buffer stays allocated, since segment 0 goes on using it.
    if (states != ownStates) kernel::FreeVector(states);
    if (rates != ownRates) kernel::FreeVector(rates);
    if (previousStates != ownPreviousStates) kernel::FreeVector(previousStates);
    states = kernel::NewVector(n);
    rates = kernel::NewVector(n);
    previousStates = kernel::NewVector(n);
    stateCount = n;
}

void DynamicSystem::AllocateStateVectors()
{
    if (segments.count == 0) return;
    int n = 0;
    for (int i = 0; i < segments.count; ++i) n += segments[i]->stateCount;
    NewPackedVectors(n);
    // Segment 0 keeps the own buffers, so pointers to the model's cells stay valid; the others
    // point straight into the packed vectors. With counts 3, 2 and 1 the vectors take 6 entries,
    // and segments 1 and 2 start at 3 and 5.
    segments[0]->states = ownStates;
    segments[0]->rates = ownRates;
    int offset = segments[0]->stateCount;
    for (int i = 1; i < segments.count; ++i) {
        segments[i]->states = states + offset;
        segments[i]->rates = rates + offset;
        offset += segments[i]->stateCount;
    }
}

void DynamicSystem::StatesToSegments()
{
    if (segments.count == 0) return;
    StateSegment* own = segments[0];
    // Only segment 0 needs the copy, as the others share the packed memory. While states is still
    // the own buffer, CopyVector sees equal pointers and does nothing.
    kernel::CopyVector(own->states, states, own->stateCount);
}

void DynamicSystem::RatesFromSegments()
{
    if (segments.count == 0) return;
    StateSegment* own = segments[0];
    kernel::CopyVector(rates, own->rates, own->stateCount);
}

void DynamicSystem::FreeStateSegments()
{
    segments.DeleteAll();
    segments.growBy = 1;
    if (states != ownStates) kernel::FreeVector(states);
    if (rates != ownRates) kernel::FreeVector(rates);
    if (previousStates != ownPreviousStates) kernel::FreeVector(previousStates);
    if (initialStates != ownInitialStates) kernel::FreeVector(initialStates);
    states = ownStates;
    rates = ownRates;
    initialStates = ownInitialStates;
    previousStates = ownPreviousStates;
    stateCount = ownStateCount;
}

// Each run of the steady-state analysis starts with fresh detectors, one
// per state.
void DynamicSystem::PrepareRun()
{
    dynamicList->PrepareRun();
    detectors.DeleteAll();
    detectors.growBy = 1;
    if (simulator->steadyStateAnalysis)
        for (int i = 0; i < stateCount; ++i) detectors.Add(new SteadyStateDetector());
}

void DynamicSystem::CalcDynamic()
{
    StatesToSegments();
    dynamicList->Execute();
    RatesFromSegments();
}

// Bound to this class's version, so a derived system's override of CalcDynamic is not run from
// here.
void DynamicSystem::CalculateOnce() { DynamicSystem::CalcDynamic(); }

void DynamicSystem::RememberState()
{
    kernel::CopyVector(previousStates, states, stateCount);
    StatesToSegments();
}

void DynamicSystem::CacheInstructions() { dynamicList->CacheInstructions(); }

void DynamicSystem::RestoreInstructions() { dynamicList->RestoreInstructions(); }
