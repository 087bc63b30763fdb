/*
 * Guards the exports that change something a run may be using. The LockUnlessUsed wrappers differ
 * only in the test they pass in: it takes the simulation lock, scans the model table for a running
 * model that meets the test, and keeps the lock on success so that the caller acts under it.
 * LockModelIdleOrRefuse leaves the decision to the model itself and adds only the log line.
 */
#include "simulator/model/runuse.h"

#include <functional>
#include <string>

#include "kernel/simulator.h"
#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"

std::string RefusedWhileRunningText(const char* what, Model& model)
{
    return std::string(what ? what : "The call") + " refused while the model \"" + model.GetName() +
           "\" runs: stop the run and wait for its end first";
}

bool LockModelIdleOrRefuse(platform::SingleLock& lock, Model& model, const char* what)
{
    if (model.TryLockIdle(lock)) return true;
    // Refused: for want of the lock (said already) or busy.
    if (model.IsRunUnderWay()) PostLogError(RefusedWhileRunningText(what, model).c_str());
    return false;
}

namespace {

// Takes the lock and looks for a running model that uses the object (as
// `uses` says); the refusal names the export and the model.
bool LockUnlessUsed(platform::SingleLock& lock, const char* what, const std::function<bool(const Model&)>& uses)
{
    // The wait is bounded: after kCommandLockWaitMs the export is refused with this line, and the
    // model table is not read without the lock.
    if (!lock.Lock(kCommandLockWaitMs)) {
        PostLogText("Unable to lock the simulation thread");
        return false;
    }
    const int n = ModelTable.Count();
    for (int i = 0; i < n; ++i) {
        Model* m = ModelTable.Get(i);
        // The test runs only on models that exist and have a run under way, so an idle model bound
        // to the object does not block the export.
        if (!m || !m->IsRunUnderWay() || !uses(*m)) continue;
        // The text is built while the lock is held, because it reads the model's name; the lock is
        // released before logging, so the log is not written under it.
        const std::string text = RefusedWhileRunningText(what, *m);
        lock.Unlock();
        PostLogError(text.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool LockSimulatorUnused(platform::SingleLock& lock, const Simulator* simulator, const char* what)
{
    return LockUnlessUsed(lock, what, [simulator](const Model& m) { return m.GetBoundSimulator() == simulator; });
}

bool LockMethodUnused(platform::SingleLock& lock, const IntegrationMethod* method, const Simulator* owner,
                      const char* what)
{
    return LockUnlessUsed(lock, what, [method, owner](const Model& m) {
        const Simulator* s = m.GetBoundSimulator();
        // A method made for simulator A but current on B is refused while a model runs on either.
        // With a null method only the owner is compared, and a model bound to no simulator does
        // not match.
        return s && (s == owner || (method && s->integrationMethod == method));
    });
}

bool LockPlotManagerUnused(platform::SingleLock& lock, const PlotManager* plots, const char* what)
{
    return LockUnlessUsed(lock, what, [plots](const Model& m) { return m.GetBoundPlotManager() == plots; });
}

bool LockModelUnused(platform::SingleLock& lock, const Model* model, const char* what)
{
    return LockUnlessUsed(lock, what, [model](const Model& m) { return &m == model; });
}

bool LockNoModelRunning(platform::SingleLock& lock, const char* what)
{
    // Matches a running model bound to any simulator, whichever it is.
    return LockUnlessUsed(lock, what, [](const Model& m) { return m.GetBoundSimulator() != nullptr; });
}
