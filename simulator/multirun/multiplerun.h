#pragma once
// CMultipleRun: a series of simulations of one model (parameter sweep,
// optimisation, Monte Carlo, tolerance analyses, a run driven by an
// external library). It runs on the model thread; each single run goes
// through the host (the Model, or a test double).

#include <atomic>
#include <cstdint>
#include <ios>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "simulator/multirun/multirunhost.h"
#include "simulator/multirun/multirunsettings.h"

class Model;
class COptimizationMethod;

// The message of a series without a result variable.
inline constexpr const char* kNoResultVariableChosen = "No Optimization Variable Chosen";

class CMultipleRun {
public:
    // A series with more runs than this is refused.
    static constexpr std::int64_t kMaxSeriesRuns = 100000000;

    // Over the model (the model thread is the host).
    explicit CMultipleRun(Model* model);
    // Over any host; the caller keeps it alive.
    explicit CMultipleRun(MultipleRunHost* host);
    virtual ~CMultipleRun();
    CMultipleRun(const CMultipleRun&) = delete;
    CMultipleRun& operator=(const CMultipleRun&) = delete;

    // The experiment section "Multiple Run Specifications" (body only).
    virtual int ReadExperimentData(std::istream& in);
    virtual int WriteExperimentData(std::ostream& out, double version);
    void GetDescription(std::vector<std::string>& lines) const;

    // ---- The series ----
    // 1 when every run of the series reached its finish time. However it
    // ends, every parameter (and with CopyFromStates the initial states)
    // has its value of before again, and the results and the parameters'
    // values cover the runs that finished only.
    int Run();
    // How the last series ended, as a run end of the model: 1 every run
    // finished; else that of the run that ended it (2 the model stopped it,
    // 3 it failed or the series could not start, 4 a stop request or a
    // breakpoint interrupted it).
    int GetSeriesEnd() const { return seriesEnd; }
    int RunOnce(int keepRecordedRun);
    int ParameterSweep();
    int MonteCarloRun();
    int ToleranceAnalysis();
    int SensitivityRuns();
    int SingleParameterToleranceRows();
    int ToleranceSampling(int uniformOnly);
    int RunOptimization();
    // Sets the parameters from x (clamped, written back into x), makes one
    // run and gives the criterion to minimise; false when the run failed.
    bool EvaluateCriterion(double& value, std::vector<double>& x, int keepRecordedRun);

    double AppendResult();
    void ClearResults();
    void SaveValues();
    void RestoreValues();
    int GetRunCounter() const { return runCounter.load(); }
    int GetProgressPercentage() const;
    void StopOptimization();
    void BindVariables() { settings->BindVariables(); }
    void BindVariablesNoLock() { settings->BindVariables(); }
    void RebindVariables() { BindVariables(); }

    // ---- Criterion and statistics ----
    // After an output step of a single run: adds one term to the criterion.
    void AccumulateCriterion();
    // Called by the host when a single run starts at that time.
    void BeginSingleRun(double startTime) { lastTime = startTime; }
    int IndexOfMinimumResult() const;
    int IndexOfMaximumResult() const;
    int IndexOfOptimumResult() const;
    double GetMeanResult() const;
    double GetResultDeviation() const;
    double GetParameterMean(int n) const;
    double GetParameterDeviation(int n) const;
    void SelectRestrictedRuns();
    // The folded run type of the result views: -1, 0 sweep, 1 optimisation
    // and the rest, 2 Monte Carlo, 3 sensitivity or variance.
    int GetFoldedType() const;
    // The result's name for tables: "Result" or the name with its unit.
    std::string GetResultName() const;

    // ---- Histograms (plot indices of the graph-plot table) ----
    int CreateHistogram();
    // number 0: the results; k > 0: parameter k - 1.
    void SetHistogram(int number, int plotIndex);
    void ClearHistogram(int number, int plotIndex);
    void UpdateHistograms();

    // ---- MATLAB export ----
    void CreateMatlabPlot();

    // ---- External library (run type 4) ----
    void* LoadDll();
    void UnloadDll();
    void SetDllName(const std::string& path);
    int InitializeDll();
    int RunDll();
    void DllReadExperimentData(const std::string& text);
    void DllWriteExperimentData(std::string& text);
    void ShowDllSetupDialog(const std::string& path, std::string& text);
    // The run callback of the library currently inside StartMultipleRun.
    int LibraryRunCallback();
    // The folder a relative library name is resolved against (the
    // experiment's folder when empty).
    std::string libraryFolder;

    MultipleRunHost& Host() { return *host; }
    CMultipleRunSettings* settings;
    std::vector<double> results;
    std::vector<int> selectedRuns;
    double criterion = 0.0;
    double nominalResult = 0.0;
    double lastTime = 0.0;
    std::atomic<int> runCounter{0};
    std::atomic<int> finished{1};
    // Set by a stop request; a series makes no further run once it is set,
    // also when the request came between two runs.
    std::atomic<int> stopRequested{0};

private:
    bool ParseExperimentLine(const std::string& line, std::istream& in);
    // Says why the line read last (from lineStart) is refused, with its number.
    void LineError(std::istream& in, const std::string& what);
    bool ParseVariables(int count, std::istream& in);
    void VariableLineError(std::istream& in, const std::string& name, const std::string& what);
    // A word read leniently, said with its line.
    void VariableLineWarning(std::istream& in, const std::string& name, const std::string& what);
    void ClearRunOfSeries(bool redraw);
    int64_t ExpectedRuns() const;
    std::string ResolveLibraryPath() const;

    // The run just made did not finish (or a stop came before it): the
    // series ends with `runEnd`, said in the log.
    void EndSeriesAt(int runEnd, const std::string& what);
    // "Run 3 of the multiple run (k = 0.2)".
    std::string CurrentRunText() const;
    // Values recorded for a run that did not finish are no result.
    void DropValuesOfUnfinishedRun();
    // Binds the names of the settings in the model the series runs: false
    // (said in the log) when the model lacks one or no result variable is
    // chosen.
    bool NamesFoundInModel();
    // A logarithmic sweep needs a range above 0; false (said) when not.
    bool SweepRangesUsable();
    // The refusal of a series of more than kMaxSeriesRuns runs.
    static std::string TooManyRuns(const std::string& reduce);
    // An optimisation or a sensitivity analysis needs a varied parameter:
    // false (said) without one; other series say that they vary none.
    bool ParametersSuitTheRunType();
    // False (said) when a variable line of the section was refused as it
    // was read: the series would run without it.
    bool VariableLinesRead();

    int seriesEnd = 1;
    int runsMade = 0;
    std::unique_ptr<MultipleRunHost> ownedHost;
    MultipleRunHost* host;
    std::streampos lineStart{};
    // While a section is read: its keys so far, and the logarithmic ranges
    // (with where they stand) to check once the run type is known.
    std::vector<std::string> keysGiven;
    struct LogRange {
        double first, second;
        std::streampos line;
    };
    std::vector<std::pair<std::string, LogRange>> sweptLogarithmically;
    std::vector<double> savedInitialStates;
    bool haveSavedStates = false;
    std::atomic<COptimizationMethod*> method{nullptr};
    struct HistogramRecord {
        class Plot* plot;
        int parameter;
    };
    int plotManager = -1;
    class Plot* resultHistogram = nullptr;
    std::vector<HistogramRecord> parameterHistograms;
    void* externalLibrary = nullptr;
    std::string shownLibrary;
};
