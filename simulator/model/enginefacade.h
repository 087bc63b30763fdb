#pragma once
// The engine facade: the exported functions that reach a kernel Simulator
// and its integration methods by handle (declared here for the library's own
// callers), and the by-handle operations the model and its run loop use,
// which are not exported.
//
// Every operation guards its handle: a bad simulator handle gives the
// neutral value of its family (null, 0, -1 for an index, 0.0, nothing).

#include "kernel/simulator.h"
#include "simulator/export.h"
#include "simulator/simulatorexports.h"

class IntMethodContainer;
class Instruction;
class IntegrationMethod;

// Not exported: operations on a simulator for the model thread, by handle
// or on the object a model holds (null: the neutral value).
int SimulatorCalculateOnce(int simulator);  // 1 when it ran, 0 for a bad handle
int SimulatorCalculateOnce(Simulator* simulator);
int SimulatorCalculateDiscreteOnce(int simulator, int system);
int SimulatorCalculateDiscreteOnce(Simulator* simulator, int system);
int SimulatorOneStep(int simulator);
int SimulatorOneStep(Simulator* simulator);
int SimulatorCanContinue(int simulator);
int SimulatorCanContinue(const Simulator* simulator);
void SimulatorRequestFinish(int simulator);
void SimulatorRequestFinish(Simulator* simulator);
// While it lives, a caller waiting for the model thread's lock to stop the
// run is counted on the simulator, so that a call of the run loop stepping
// on to its next output point ends after the step it is on (null: nothing).
class SimulatorStopWaiter {
public:
    explicit SimulatorStopWaiter(Simulator* simulator) : s(simulator)
    {
        if (s) ++s->stopWaiters;
    }
    ~SimulatorStopWaiter()
    {
        if (s) --s->stopWaiters;
    }
    SimulatorStopWaiter(const SimulatorStopWaiter&) = delete;
    SimulatorStopWaiter& operator=(const SimulatorStopWaiter&) = delete;

private:
    Simulator* s;
};
double SimulatorCurrentTime(int simulator);
double SimulatorCurrentTime(const Simulator* simulator);
int SimulatorFinishTimeReached(Simulator* simulator);  // 1 when the next step ends the run
// Values the model reads were changed between two steps of a run: its
// method starts the next step afresh (Simulator::InputsChangedBetweenSteps).
void SimulatorInputsChanged(Simulator* simulator);
double SimulatorStartTime(int simulator);
double SimulatorStartTime(const Simulator* simulator);
void SimulatorSetInMultipleRun(int simulator, int on);
void SimulatorSetInMultipleRun(Simulator* simulator, int on);
// 0 while the first calculation of an initialisation is still to come.
int SimulatorIsInitialized(const Simulator& simulator);
// Allocates the vectors; a simulator with dependent states or constraints
// then gets a method that handles algebraic relations.
int AllocateSimulatorStates(Simulator& simulator, int nIndependent, int nDependent, int nAlgebraicLoop,
                            int nConstraints);

// The earliest created method of the simulator that can handle algebraic
// relations becomes its current method, unless the current one can.
void SelectMethodForAlgebraicRelations(Simulator* simulator);

// Appends a container to the method table; -1 when the table is full (the
// container is then deleted).
int AddMethodContainer(IntMethodContainer* container);
// Deletes a container and empties its slot; no simulator keeps pointing at
// its method.
void ClearMethodContainer(int method);

