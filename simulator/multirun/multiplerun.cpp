/*
 * Runs a model again and again as one series and keeps a criterion value for each run that
 * finished, next to the parameter values it was made with. Run checks the settings, saves the
 * model's values, hands over to the routine of the chosen run type and restores the values however
 * that ends. A sweep sets its parameters, calls RunOnce and then AppendResult, so that entry k of
 * the results and of each parameter's history describe the same run. The criterion is either built
 * up by AccumulateCriterion or read from the result variable after the run. Once seriesEnd holds
 * anything but RunEndFinished, RunOnce makes no further run. The statistics at the end work on the
 * stored results and histories alone.
 */
#include "simulator/multirun/multiplerun.h"

#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>
#include <locale>
#include <sstream>

#include "platform/crand.h"
#include "platform/roundtripnumbers.h"
#include "simulator/model/runend.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/model/variable.h"
#include "simulator/multirun/multirunoptimizer.h"

// Defined next to the host class, which is local to its own source file; this declaration must
// match that definition.
std::unique_ptr<MultipleRunHost> MakeModelMultipleRunHost(Model* model, CMultipleRun* run);

namespace {

// Series started in the same second, in one process or in several, must
// not draw the same samples: the clock's seconds alone do not tell them
// apart.
unsigned SeriesSeed()
{
    static std::atomic<unsigned> made{0};
    std::uint64_t mix = static_cast<std::uint64_t>(std::time(nullptr));
    // The multiplication before each XOR moves the earlier inputs to other bits, so that two
    // sources which change together do not simply cancel out.
    mix = mix * 0x9E3779B97F4A7C15ull ^
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix = mix * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(::getpid());
    mix = mix * 0x9E3779B97F4A7C15ull ^ made.fetch_add(1);
    // Without the kernel's entropy the clock, process and count still differ.
    unsigned entropy = 0;
    // GRND_NONBLOCK makes the call return at once when the kernel has no entropy ready yet,
    // instead of holding up the constructor. An error or a short read leaves the mix as it was.
    if (getrandom(&entropy, sizeof entropy, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof entropy))
        mix = mix * 0x9E3779B97F4A7C15ull ^ entropy;
    // Folds the high half into the low one, since the cast keeps just the low 32 bits.
    mix ^= mix >> 31;
    return static_cast<unsigned>(mix ^ (mix >> 32));
}

}  // namespace

// The model's host needs a pointer to this object, so construction starts with a null host and the
// real one is filled in afterwards. It has to be set in two places, because the settings keep a
// host pointer of their own.
CMultipleRun::CMultipleRun(Model* model) : CMultipleRun(static_cast<MultipleRunHost*>(nullptr))
{
    ownedHost = MakeModelMultipleRunHost(model, this);
    host = ownedHost.get();
    settings->host = host;
}

// A host passed in here is borrowed and must outlive the object; the settings are owned and
// deleted in the destructor.
CMultipleRun::CMultipleRun(MultipleRunHost* h) : settings(new CMultipleRunSettings(h)), host(h)
{
    // The parameters' generators take their seeds from this sequence.
    platform::srand(SeriesSeed());
}

CMultipleRun::~CMultipleRun()
{
    UnloadDll();
    if (plotManager >= 0) ClearPlotManager(plotManager);
    // The pointer is taken out before the object is deleted, so a StopOptimization that loads it
    // afterwards finds null.
    delete method.exchange(nullptr);
    delete settings;
}

// Sets two flags: stopRequested is read by RunOnce before its next run, and the method's own flag
// reaches an optimiser at work. Run clears stopRequested at its start, so a request holds for the
// series under way and not for the next one.
void CMultipleRun::StopOptimization()
{
    stopRequested = 1;
    if (COptimizationMethod* m = method.load()) m->stop = 1;
}

void CMultipleRun::ClearResults()
{
    // Swapping with an empty vector releases the memory of a long history, which clear() would
    // keep.
    for (auto& p : settings->parameters) std::vector<double>().swap(p->history);
    results.clear();
    selectedRuns.clear();
}

// To be called once after a RunOnce that returned 1; an extra or a missing call would shift the
// results against the parameter histories.
double CMultipleRun::AppendResult()
{
    results.push_back(criterion);
    return criterion;
}

void CMultipleRun::SaveValues()
{
    for (auto& p : settings->parameters) p->SaveValue();
    // Cleared first, so that RestoreValues cannot write back a state vector left from an earlier
    // series. The states are saved just for CopyFromStates, because that option overwrites the
    // initial values between runs.
    haveSavedStates = false;
    if (settings->CopyFromStates) {
        savedInitialStates = host->GetInitialStates();
        haveSavedStates = true;
    }
}

void CMultipleRun::RestoreValues()
{
    for (auto& p : settings->parameters) p->RestoreValue();
    if (settings->CopyFromStates && haveSavedStates) {
        host->SetInitialStates(savedInitialStates);
        savedInitialStates.clear();
        haveSavedStates = false;
    }
}

// Returns 1 when the whole series finished and 0 otherwise, with the reason in seriesEnd. The old
// results are cleared before the checks, so a refused series leaves none behind.
int CMultipleRun::Run()
{
    stopRequested = 0;
    seriesEnd = RunEndFinished;
    runsMade = 0;
    ClearResults();
    // Settings read without a name the experiment gave them are not the
    // series it describes.
    if (!settings->namesNotFound.empty()) {
        std::string names;
        for (const std::string& n : settings->namesNotFound) names += (names.empty() ? "'" : ", '") + n + "'";
        host->LogError("The multiple run is not started: the experiment names " + names +
                       ", which the model does not have");
        seriesEnd = RunEndFailed;
        return 0;
    }
    if (!VariableLinesRead() || !NamesFoundInModel() || !ParametersSuitTheRunType()) {
        seriesEnd = RunEndFailed;
        return 0;
    }
    // A sweep that threw goes on where it was at its next start.
    if (finished) runCounter = 0;
    SaveValues();
    // However the series ends (finished, failed, stopped or thrown), the
    // model gets its values of before back, and the statistics see only the
    // runs that finished.
    struct PutBack {
        CMultipleRun& run;
        ~PutBack()
        {
            // The destructor also runs while an exception unwinds the stack, when no code has set
            // seriesEnd. It must be marked as failed before the next call, which returns at once
            // for a finished series and would keep the value of the broken run.
            if (std::uncaught_exceptions() > 0) run.seriesEnd = RunEndFailed;
            run.DropValuesOfUnfinishedRun();
            run.RestoreValues();
        }
    } putBack{*this};
    // Comes after SaveValues and with putBack in place, so the nominal values are undone at the
    // end too.
    settings->ApplyNominalValues();
    int result = 0;
    switch (settings->runType) {
    case SweepRun: result = ParameterSweep(); break;
    case OptimizationRun:
    case CurveFitRun: result = RunOptimization(); break;
    case MonteCarloRunType: result = MonteCarloRun(); break;
    case LibraryRun: result = RunDll(); break;
    case SensitivityRun:
    case SingleToleranceRun:
    case MultipleToleranceRun:
    case AllocationRun:
    case ToleranceMonteCarloRun:
    case ToleranceVarianceRun: result = ToleranceAnalysis(); break;
    default: break;
    }
    // A series refused before its runs (said in the log) failed as well.
    if (result != 1 && seriesEnd == RunEndFinished) seriesEnd = RunEndFailed;
    return seriesEnd == RunEndFinished ? 1 : 0;
}

bool CMultipleRun::NamesFoundInModel()
{
    // The model may have been replaced (or its variables changed) since the
    // settings were read: the names are looked up again in the model the
    // series runs now. A series without them would run the nominal values
    // again and again, or take 0 for every criterion.
    CMultipleRunSettings& s = *settings;
    // Must come before the Cell() checks below, which would otherwise test bindings to the earlier
    // variables. All missing names are collected first, so that one message lists them together.
    s.BindVariables();
    std::vector<std::string> missing;
    for (const auto& p : s.parameters)
        if (!p->Cell()) missing.push_back(p->GetName());
    if (!s.resultVariableName.empty() && !s.ResultCell()) missing.push_back(s.resultVariableName);
    if (!s.compareVariableName.empty() && !s.CompareCell()) missing.push_back(s.compareVariableName);
    // A column that is also a missing parameter or result variable is named once.
    for (std::string& name : host->MissingExportColumns())
        if (std::find(missing.begin(), missing.end(), name) == missing.end()) missing.push_back(std::move(name));
    if (!missing.empty()) {
        std::string names;
        for (const std::string& n : missing) names += (names.empty() ? "'" : ", '") + n.substr(0, 1000) + "'";
        host->LogError("The multiple run is not started: the experiment names " + names +
                       ", which the model does not have");
        return false;
    }
    // An empty name was passed over by the search above, so it needs a refusal of its own: without
    // a result variable there is no criterion.
    if (s.resultVariableName.empty()) {
        host->LogError(std::string("The multiple run is not started: ") + kNoResultVariableChosen);
        return false;
    }
    return true;
}

bool CMultipleRun::VariableLinesRead()
{
    const std::vector<std::string>& refused = settings->variableLinesRefused;
    if (refused.empty()) return true;
    std::string what;
    for (const std::string& r : refused) what += (what.empty() ? "" : "; ") + r;
    host->LogError("The multiple run is not started: the experiment's multiple run specifications were refused where "
                   "they were read (" + what + ")");
    return false;
}

bool CMultipleRun::ParametersSuitTheRunType()
{
    const CMultipleRunSettings& s = *settings;
    // A run type outside the known range passes here without a message; the switch in Run then
    // makes no run and the series counts as failed.
    if (!s.parameters.empty() || s.runType < 0 || s.runType >= RunTypeCount || s.runType == LibraryRun) return true;
    // An optimisation of nothing would "converge" at once, a sensitivity
    // analysis would make no run at all.
    if (s.runType == OptimizationRun || s.runType == CurveFitRun || s.runType == SensitivityRun) {
        host->LogError(std::string("The multiple run is not started: ") +
                       (s.runType == SensitivityRun ? "a sensitivity analysis" : "an optimisation") +
                       " varies parameters, and the experiment names none (NumberOfVariables 0)");
        return false;
    }
    host->LogWarning("The multiple run varies no parameter (NumberOfVariables 0): each of its runs is made with the "
                     "model's own values");
    return true;
}

void CMultipleRun::DropValuesOfUnfinishedRun()
{
    // Each run records one value per parameter before it is made and adds
    // its result after it finished: values beyond the results belong to a
    // run that did not finish.
    if (seriesEnd == RunEndFinished) return;
    // With 3 results and 4 recorded values, the fourth is cut off. A history that is already short
    // enough stays as it is.
    for (auto& p : settings->parameters)
        if (p->history.size() > results.size()) p->history.resize(results.size());
}

// Gives for example "Run 3 of the multiple run (k = 0.5, m = 2)". The classic locale keeps the
// decimal point whatever the user's language.
std::string CMultipleRun::CurrentRunText() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(6);
    text << "Run " << runsMade << " of the multiple run";
    const char* separator = " (";
    for (const auto& p : settings->parameters) {
        if (!p->Cell()) continue;
        text << separator << p->GetName() << " = " << p->GetScaledValue();
        separator = ", ";
    }
    // The separator doubles as a flag: it becomes ", " once a value was written, so the bracket is
    // closed just when one was opened.
    if (std::string(separator) == ", ") text << ")";
    return text.str();
}

void CMultipleRun::EndSeriesAt(int runEnd, const std::string& what)
{
    // Stopped and interrupted keep their own code; every other one becomes RunEndFailed, so
    // seriesEnd can never go back to finished here.
    seriesEnd = runEnd == RunEndStopped || runEnd == RunEndInterrupted ? runEnd : RunEndFailed;
    const std::size_t n = results.size();
    const std::string text = what + ": the series ends there; its statistics cover the " + std::to_string(n) +
                             (n == 1 ? " run" : " runs") + " that finished";
    // A stop asked for is no error.
    if (seriesEnd == RunEndInterrupted)
        host->LogText(text);
    else
        host->LogError(text);
}

// Asked before the first run, so that a range without a logarithm refuses the whole sweep instead
// of ending it halfway. Linear parameters may take any range.
bool CMultipleRun::SweepRangesUsable()
{
    for (const auto& p : settings->parameters) {
        if (p->IsLinear() || (p->GetMinimum() > 0 && p->GetMaximum() > 0)) continue;
        host->LogError("The multiple run cannot sweep \"" + p->GetName() + "\" logarithmically from " +
                       platform::RoundTripText(p->GetMinimum()) + " to " + platform::RoundTripText(p->GetMaximum()) +
                       ": a logarithmic range lies above 0");
        return false;
    }
    return true;
}

std::string CMultipleRun::TooManyRuns(const std::string& reduce)
{
    return "The multiple run would need more than " + std::to_string(kMaxSeriesRuns) + " runs; reduce " + reduce;
}

void CMultipleRun::ClearRunOfSeries(bool redraw) { host->ClearLastRun(redraw ? 1 : 0); }

// Makes one run with the parameter values now set and leaves its outcome in criterion. Returns 1
// when the run finished with a finite criterion; otherwise the series is ended and the caller must
// not append a result. keepRecordedRun spares the recorded curves from ClearAfterRun.
int CMultipleRun::RunOnce(int keepRecordedRun)
{
    lastTime = 0;
    criterion = 0;
    // After a run that did not finish the series makes no further run.
    if (seriesEnd != RunEndFinished) return 0;
    if (stopRequested) {
        // Counted although it is not made, so that the message names the right run: after two runs
        // it says that run 3 was not made.
        ++runsMade;
        EndSeriesAt(RunEndInterrupted, CurrentRunText() + " was not made: the series was asked to stop");
        return 0;
    }
    ++runsMade;
    CMultipleRunSettings& s = *settings;
    // Usages 1 to 4 build the criterion up during the run; with any other the value at its end is
    // taken below.
    const int accumulate = s.ResultVarUsage >= 1 && s.ResultVarUsage <= 4;
    const int end = host->RunOnce(s.DrawDuringSimulation ? 1 : 0, accumulate);
    // The run just recorded is removed here and only here, so that runs
    // recorded before the series are never touched.
    if (!s.DrawDuringSimulation) {
        ClearRunOfSeries(false);
    } else if (s.ClearAfterRun == 1 && !keepRecordedRun) {
        const int type = s.runType;
        bool clear = true;
        if (type == SweepRun || type == MonteCarloRunType || type >= SensitivityRun) {
            // The last run's curves stay on view. In a sweep of 5 runs last is 4, so the runs with
            // counter 0 to 3 are cleared and the one with 4 is kept. This relies on runCounter
            // being raised after RunOnce. Optimisations and curve fits have no known last run and
            // clear each one.
            const std::int64_t last = type == SweepRun ? ExpectedRuns() - 1 : s.Steps - 1;
            clear = runCounter < last;
        }
        if (clear) ClearRunOfSeries(s.RedrawAfterRun != 0);
    }
    switch (end) {
    case RunEndFinished: break;
    case RunEndStopped:
        EndSeriesAt(end, CurrentRunText() + " was ended by the model (a stop instruction or an error it reported)");
        return 0;
    case RunEndInterrupted:
        EndSeriesAt(end, CurrentRunText() + " was interrupted by a stop request or a breakpoint");
        return 0;
    default: EndSeriesAt(RunEndFailed, CurrentRunText() + " failed"); return 0;
    }
    if (!accumulate) {
        criterion = 0;
        if (const double* cell = s.ResultCell()) {
            // The value at the end in scaled units, less the reference: factor 2, cell 5 and
            // CompareValue 4 give 6. A fixed compare value takes precedence over a compare
            // variable.
            criterion = s.resultVariable->factor * *cell;
            if (s.UseCompareValue) {
                criterion -= s.CompareValue;
            } else if (!s.compareVariableName.empty()) {
                if (const double* c = s.CompareCell()) criterion -= s.compareVariable->factor * *c;
            }
        }
    }
    // A NaN or infinity in the results would spoil the mean and deviation and make the search for
    // the optimum meaningless.
    if (!std::isfinite(criterion)) {
        EndSeriesAt(RunEndFailed, CurrentRunText() + " gave a criterion that is not a finite number");
        return 0;
    }
    return 1;
}

std::int64_t CMultipleRun::ExpectedRuns() const
{
    const CMultipleRunSettings& s = *settings;
    const int n = static_cast<int>(s.parameters.size());
    if (s.Steps <= 0) return 0;
    // Varied jointly, all parameters move in step and Steps runs are enough. Otherwise each
    // combination is run: 3 parameters of 10 steps need 1000 runs.
    if (s.JoinParameterVariation == 1 || n == 0) return s.Steps;
    // Counted in 64 bits and capped: the product of large step counts would
    // overflow long before the series could be made.
    std::int64_t total = 1;
    for (int i = 0; i < n; ++i) {
        total *= s.Steps;
        // One above the limit stands for "too many", which is what ParameterSweep tests for.
        if (total > kMaxSeriesRuns) return kMaxSeriesRuns + 1;
    }
    return total;
}

int CMultipleRun::ParameterSweep()
{
    // Stays 0 if a run throws, which is how Run knows to keep runCounter. Each return below sets
    // it to 1, so the next series starts at 0.
    finished = 0;
    CMultipleRunSettings& s = *settings;
    const int n = static_cast<int>(s.parameters.size());
    const std::int64_t total = ExpectedRuns();
    if (total > kMaxSeriesRuns) {
        host->LogError(TooManyRuns("the steps or the parameters"));
        finished = 1;
        return 0;
    }
    if (!SweepRangesUsable()) {
        finished = 1;
        return 0;
    }
    const bool factorial = s.JoinParameterVariation != 1 && n > 0;
    while (runCounter < total) {
        const std::int64_t k = runCounter;
        std::int64_t power = 1;
        for (int i = 0; i < n; ++i) {
            // In a full sweep k is read as a number in base Steps with one digit per parameter,
            // the first changing fastest. With 3 steps, k = 5 gives index 2 to the first parameter
            // (5 % 3) and 1 to the second (5 / 3 % 3).
            const std::int64_t index = factorial ? (k / power) % s.Steps : k;
            s.parameters[static_cast<std::size_t>(i)]->SetSweepValue(static_cast<int>(index), s.Steps);
            power *= s.Steps;
        }
        host->RefreshEditors();
        if (!RunOnce(0)) {
            finished = 1;
            return 0;
        }
        AppendResult();
        // Done after a successful run, so that the next one starts where this one ended.
        // RestoreValues puts the original initial states back after the series.
        if (s.CopyFromStates == 1) host->CopyStatesToInitials();
        ++runCounter;
    }
    finished = 1;
    return 1;
}

int CMultipleRun::GetProgressPercentage() const
{
    const CMultipleRunSettings& s = *settings;
    std::int64_t expected;
    switch (s.runType) {
    case SweepRun: expected = ExpectedRuns(); break;
    case MonteCarloRunType:
    case MultipleToleranceRun:
    case ToleranceMonteCarloRun:
    case ToleranceVarianceRun: expected = s.Steps; break;
    // Two runs are counted for each parameter.
    case SensitivityRun: expected = 2 * static_cast<std::int64_t>(s.parameters.size()); break;
    // The other run types have no number of runs known beforehand, so -1 means that no percentage
    // can be given. Otherwise 3 of 12 runs give 25.
    default: return -1;
    }
    if (expected <= 0) return -1;
    return static_cast<int>(static_cast<double>(runCounter.load()) / static_cast<double>(expected) * 100.0);
}

// ---- Criterion and statistics ----

void CMultipleRun::AccumulateCriterion()
{
    const CMultipleRunSettings& s = *settings;
    const double* cell = s.ResultCell();
    if (!cell || s.ResultVarUsage < 1 || s.ResultVarUsage > 4) return;
    double e = s.resultVariable->factor * *cell;
    if (s.UseCompareValue) {
        e -= s.CompareValue;
    } else if (!s.compareVariableName.empty()) {
        const double* c = s.CompareCell();
        if (!c) return;
        e -= s.compareVariable->factor * *c;
    }
    double dt = 0;
    if (s.ResultVarUsage >= 3) {
        int row = 0, column = 0;
        Variable* time = host->FindVariable("time", row, column);
        if (!time || !time->storage) return;
        const double t = time->factor * time->storage[0];
        // Weights the present error with the time since the previous call, so lastTime must be
        // moved on each time and start at the run's own start time.
        dt = t - lastTime;
        lastTime = t;
    }
    // For e = -2 and dt = 0.5 the four usages add 2, 4, 1 and 2.
    switch (s.ResultVarUsage) {
    case 1: criterion += std::fabs(e); break;
    case 2: criterion += e * e; break;
    case 3: criterion += std::fabs(e) * dt; break;
    default: criterion += e * e * dt; break;
    }
}

// Gives the index into the results, which is also the index into each history, or -1 without a
// result variable or results. Of equal values the first one wins.
int CMultipleRun::IndexOfMinimumResult() const
{
    if (!settings->resultVariable || results.empty()) return -1;
    int index = 0;
    for (int k = 1; k < static_cast<int>(results.size()); ++k)
        if (results[k] < results[index]) index = k;
    return index;
}

int CMultipleRun::IndexOfMaximumResult() const
{
    if (!settings->resultVariable || results.empty()) return -1;
    int index = 0;
    // For finite results this is the same as "greater than", so here too the first of equal values
    // is kept.
    for (int k = 1; k < static_cast<int>(results.size()); ++k)
        if (!(results[index] >= results[k])) index = k;
    return index;
}

int CMultipleRun::IndexOfOptimumResult() const
{
    return settings->Minimize == 1 ? IndexOfMinimumResult() : IndexOfMaximumResult();
}

static double Mean(const std::vector<double>& v)
{
    if (v.empty()) return 0.0;
    double sum = 0;
    for (double e : v) sum += e;
    return sum / static_cast<double>(v.size());
}

static double SumOfSquares(const std::vector<double>& v, double m)
{
    double s = 0;
    for (double e : v) s += (m - e) * (m - e);
    return s;
}

double CMultipleRun::GetMeanResult() const { return Mean(results); }

// The sample deviation, divided by n - 1: results 1, 2 and 3 give 1. A single result is handled
// apart to avoid dividing by zero, and gives 0.
double CMultipleRun::GetResultDeviation() const
{
    if (results.empty()) return 0.0;
    const double s = SumOfSquares(results, Mean(results));
    return results.size() == 1 ? std::sqrt(s) : std::sqrt(s / static_cast<double>(results.size() - 1));
}

double CMultipleRun::GetParameterMean(int n) const
{
    if (n < 0 || n >= static_cast<int>(settings->parameters.size())) return 0.0;
    return Mean(settings->parameters[static_cast<std::size_t>(n)]->history);
}

double CMultipleRun::GetParameterDeviation(int n) const
{
    if (n < 0 || n >= static_cast<int>(settings->parameters.size())) return 0.0;
    const auto& h = settings->parameters[static_cast<std::size_t>(n)]->history;
    if (h.empty()) return 0.0;
    // Divides by n and not by n - 1 as the result deviation does, so the values 1, 2 and 3 give
    // about 0.816 here.
    return std::sqrt(SumOfSquares(h, Mean(h)) / static_cast<double>(h.size()));
}

// Lists, in ascending order, the runs whose parameters all lie within their restricted ranges,
// limits included. Every run starts as selected and one parameter outside its range drops it; a
// run beyond the end of a history is not judged by that parameter.
void CMultipleRun::SelectRestrictedRuns()
{
    selectedRuns.clear();
    const std::size_t count = results.size();
    std::vector<char> selected(count, 1);
    for (const auto& p : settings->parameters) {
        const double lo = p->GetRestrictedMinimumScaled(), hi = p->GetRestrictedMaximumScaled();
        for (std::size_t k = 0; k < count && k < p->history.size(); ++k)
            if (p->history[k] < lo || p->history[k] > hi) selected[k] = 0;
    }
    for (std::size_t k = 0; k < count; ++k)
        if (selected[k]) selectedRuns.push_back(static_cast<int>(k));
}

// Groups the run types into a few codes; a known type not named here gives 1 and an unknown one
// -1.
int CMultipleRun::GetFoldedType() const
{
    switch (settings->runType) {
    case SweepRun: return 0;
    case MonteCarloRunType:
    case ToleranceMonteCarloRun: return 2;
    case SensitivityRun:
    case ToleranceVarianceRun: return 3;
    default: return settings->runType >= 0 && settings->runType < RunTypeCount ? 1 : -1;
    }
}

std::string CMultipleRun::GetResultName() const
{
    const CMultipleRunSettings& s = *settings;
    // The variable's own name and unit suit the result just when nothing is subtracted from it. A
    // compare value of 0 leaves it unchanged, so the name is kept; any other reference makes it a
    // difference, called "Result".
    if (s.UseCompareValue && s.CompareValue != 0) return "Result";
    if (s.UseCompareValue || s.compareVariableName.empty()) {
        std::string name = s.resultVariableName, unit;
        if (s.resultVariable && s.resultVariable->GetUnitText(unit)) name += " " + unit;
        return name;
    }
    return "Result";
}
