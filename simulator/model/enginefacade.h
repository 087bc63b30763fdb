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

// Not exported: operations by simulator handle for the model thread.
int SimulatorCalculateOnce(int simulator);  // 1 when it ran, 0 for a bad handle
int SimulatorCalculateDiscreteOnce(int simulator, int system);
int SimulatorOneStep(int simulator);
int SimulatorCanContinue(int simulator);
void SimulatorRequestFinish(int simulator);
double SimulatorCurrentTime(int simulator);
double SimulatorStartTime(int simulator);
void SimulatorSetInMultipleRun(int simulator, int on);

// The earliest created method of the simulator that can handle algebraic
// relations becomes its current method, unless the current one can.
void SelectMethodForAlgebraicRelations(int simulator);

// Appends a container to the method table; -1 when the table is full (the
// container is then deleted).
int AddMethodContainer(IntMethodContainer* container);
// Deletes a container and empties its slot; no simulator keeps pointing at
// its method.
void ClearMethodContainer(int method);

