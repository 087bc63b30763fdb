#pragma once
// What a run uses changes only while nothing runs on it. The exports that
// change or free a simulator's instruction lists, states, methods or times,
// or a plot manager's recorded runs, act under the simulation lock and
// refuse (their neutral value and one error line in the log) while a model
// bound to the object has a run under way (Model::IsRunUnderWay: a run
// command taken and not yet ended, a series, a replay). The lock stays held
// until the export has acted, so no run begins meanwhile; nothing waits for
// the model thread, which may itself need the lock or report to the caller.
// A model's own completion callback, called as its run has ended, may act.

#include <string>

namespace platform {
class SingleLock;
}
class IntegrationMethod;
class Model;
class PlotManager;
class Simulator;

// The text of a refusal's one error line: "NAME refused while the model "M"
// runs: stop the run and wait for its end first".
std::string RefusedWhileRunningText(const char* what, Model& model);

// Model::TryLockIdle, with the line above naming the export and the model
// when the model is busy: the exports that change the model, its
// experiment or its series' plots.
bool LockModelIdleOrRefuse(platform::SingleLock& lock, Model& model, const char* what);

// True with the lock held; false (not held) when refused. `what` names the
// export in the message.
bool LockSimulatorUnused(platform::SingleLock& lock, const Simulator* simulator, const char* what);
// A method is used by the simulator it was made for and by every simulator
// that has it as its current method.
bool LockMethodUnused(platform::SingleLock& lock, const IntegrationMethod* method, const Simulator* owner,
                      const char* what);
bool LockPlotManagerUnused(platform::SingleLock& lock, const PlotManager* plots, const char* what);
// The model itself runs: for what a run of the model uses that belongs to
// the model (its experiment's name, its data file, its external link).
bool LockModelUnused(platform::SingleLock& lock, const Model* model, const char* what);
// No model runs at all: for the exports that clear every simulator or method.
bool LockNoModelRunning(platform::SingleLock& lock, const char* what);
