/*
 * Finds the multiple run behind a model handle and either answers a question about it or acts on
 * it. The queries run inside LockedExport and pass a null run or parameter down through RunOf,
 * ParameterOf, ResultAt and HistoryAt, so a bad handle ends in a plain fallback value. The
 * commands and dialogs run inside GuardedExport with a lock of their own and go on only when the
 * model is idle. That lock is declared in the export and lent to the helper, so it outlives the
 * helper and covers the action.
 */
#include "simulator/multirun/multirunexports.h"

#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/multirunanalysisdialogs.h"
#include "simulator/dialogs/multirunwizard.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/lockedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/model/runuse.h"
#include "simulator/multirun/multiplerun.h"

namespace {

// Takes no lock itself; its callers here are inside LockedExport.
CMultipleRun* RunOf(int model)
{
    Model* m = ModelFromIndex(model);
    return m ? m->GetMultipleRun() : nullptr;
}

// Accepts what the IndexOf... methods give, including -1 for no run. With 3 results, index 2 gives
// the last one, while 3 and -1 give 0.0.
double ResultAt(const CMultipleRun* r, int index)
{
    return r && index >= 0 && index < static_cast<int>(r->results.size()) ? r->results[index] : 0.0;
}

// Accepts a null run, so callers need to test only the parameter. The pointer is borrowed from the
// settings: use it under the lock and don't keep it.
const CMultipleRunParameter* ParameterOf(const CMultipleRun* r, int n)
{
    if (!r || n < 0 || n >= static_cast<int>(r->settings->parameters.size())) return nullptr;
    return r->settings->parameters[static_cast<std::size_t>(n)].get();
}

// The index was found in the results, a different vector, so it is checked against the length of
// the history itself.
double HistoryAt(const CMultipleRunParameter& p, int index)
{
    return index >= 0 && index < static_cast<int>(p.history.size()) ? p.history[index] : 0.0;
}

// The model's multiple run, with the model lock held by `lock`.
CMultipleRun* IdleRunOf(int model, platform::SingleLock& lock, const char* what)
{
    Model* m = ModelFromIndex(model);
    // The lock comes last in the condition: a bad handle or a model without a multiple run returns
    // before any lock is tried or refusal made under the name in `what`.
    if (!m || !m->GetMultipleRun() || !LockModelIdleOrRefuse(lock, *m, what)) return nullptr;
    return m->GetMultipleRun();
}

// As IdleRunOf, with the log error of a busy model.
CMultipleRun* IdleRunOrReport(int model, platform::SingleLock& lock)
{
    Model* m = ModelFromIndex(model);
    if (!m || !m->GetMultipleRun()) return nullptr;
    if (!m->TryLockIdle(lock)) {
        PostLogError("Simulation Still running: Stop simulation first.");
        return nullptr;
    }
    return m->GetMultipleRun();
}

}  // namespace

int GetMulrunType(int model)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        const CMultipleRun* r = RunOf(model);
        // -1 is also one of the folded types, so it does not by itself tell the caller that the
        // handle is bad.
        return r ? r->GetFoldedType() : -1;
    });
}

const char* GetMulrunResultVariable(int model)
{
    // The cast gives the fallback the same type as the lambda's result; a bare nullptr would be a
    // std::nullptr_t.
    return LockedExport(kExportChangeLockMs, static_cast<const char*>(nullptr), [&]() -> const char* {
        const CMultipleRun* r = RunOf(model);
        // The name is a temporary string that dies with this statement, so the caller gets the
        // text in the shared buffer instead.
        return r ? CopyToResultBuffer(r->GetResultName().c_str()) : nullptr;
    });
}

const char* GetNthMulrunParameter(int model, int n)
{
    return LockedExport(kExportChangeLockMs, static_cast<const char*>(nullptr), [&]() -> const char* {
        // Here n counts from 0, whereas the histogram exports count parameters from 1 because
        // their 0 means the results.
        const CMultipleRunParameter* p = ParameterOf(RunOf(model), n);
        return p ? CopyToResultBuffer(p->GetName().c_str()) : nullptr;
    });
}

double GetMulrunMinResultVariableValue(int model)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? ResultAt(r, r->IndexOfMinimumResult()) : 0.0;
    });
}

double GetMulrunMaxResultVariableValue(int model)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? ResultAt(r, r->IndexOfMaximumResult()) : 0.0;
    });
}

double GetMulrunOptimumResultVariableValue(int model)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? ResultAt(r, r->IndexOfOptimumResult()) : 0.0;
    });
}

double GetMulrunMeanResultVariableValue(int model)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? r->GetMeanResult() : 0.0;
    });
}

double GetMulrunDeviationResultVariableValue(int model)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? r->GetResultDeviation() : 0.0;
    });
}

// The value the parameter had in the run with the smallest result, not the smallest value it took.
// With that result at index 1 and a history of 0.1, 0.2, 0.3 the answer is 0.2.
double GetNthMulrunMinResultParameterValue(int model, int n)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        const CMultipleRunParameter* p = ParameterOf(r, n);
        if (!p) return 0.0;
        const int index = r->IndexOfMinimumResult();
        // Without such a run the answer is the scaled lower end of the parameter's range, not 0.0.
        return index == -1 ? p->GetMinimumScaled() : HistoryAt(*p, index);
    });
}

double GetNthMulrunMaxResultParameterValue(int model, int n)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        const CMultipleRunParameter* p = ParameterOf(r, n);
        if (!p) return 0.0;
        const int index = r->IndexOfMaximumResult();
        // The counterpart of the minimum: without a run it gives the scaled upper end of the
        // range.
        return index == -1 ? p->GetMaximumScaled() : HistoryAt(*p, index);
    });
}

double GetNthMulrunOptimumResultParameterValue(int model, int n)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        const CMultipleRunParameter* p = ParameterOf(r, n);
        // No range end stands in here: an index of -1 goes through HistoryAt and gives 0.0.
        return p ? HistoryAt(*p, r->IndexOfOptimumResult()) : 0.0;
    });
}

double GetNthMulrunMeanResultParameterValue(int model, int n)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? r->GetParameterMean(n) : 0.0;
    });
}

double GetNthMulrunDeviationResultParameterValue(int model, int n)
{
    return LockedExport(kExportChangeLockMs, 0.0, [&]() -> double {
        const CMultipleRun* r = RunOf(model);
        return r ? r->GetParameterDeviation(n) : 0.0;
    });
}

void CreateMultipleRunMatlabPlot(int model)
{
    // GuardedExport keeps exceptions from unwinding into the caller of the export.
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (CMultipleRun* r = IdleRunOf(model, lock, "CreateMultipleRunMatlabPlot")) r->CreateMatlabPlot();
    });
}

int CreateHistogram(int model)
{
    return GuardedExport(-1, [&]() -> int {
        platform::SingleLock lock(GlobalSimulationMutex());
        CMultipleRun* r = IdleRunOf(model, lock, "CreateHistogram");
        // -1 also comes back when the multiple run cannot get a plot manager.
        return r ? r->CreateHistogram() : -1;
    });
}

void SetHistogram(int model, int plot, int number)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        // The export takes the plot first, the method takes the number first. Both are int, so a
        // swap would compile unnoticed; the same holds for ClearHistogram.
        if (CMultipleRun* r = IdleRunOf(model, lock, "SetHistogram")) r->SetHistogram(number, plot);
    });
}

void ClearHistogram(int model, int plot, int number)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (CMultipleRun* r = IdleRunOf(model, lock, "ClearHistogram")) r->ClearHistogram(number, plot);
    });
}

void MultipleRunDialog(int model, int choice)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        // IdleRunOrReport has already logged the error when it gives null for a busy model. The
        // wizard opens while `lock` is still in scope.
        if (CMultipleRun* r = IdleRunOrReport(model, lock)) RunMultipleRunWizard(r, choice);
    });
}

void MultipleRunResultsDialog(int model)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (CMultipleRun* r = IdleRunOrReport(model, lock)) RunMultipleRunResultsDialog(r);
    });
}

void ShowMulrunResultsDialog(int model)
{
    GuardedExport([&] {
        platform::SingleLock lock(GlobalSimulationMutex());
        // Opens the analysis dialog, not the results table of the similarly named export above.
        if (CMultipleRun* r = IdleRunOrReport(model, lock)) RunMulrunAnalysisDialog(r);
    });
}
