#pragma once
// CMultipleRunSettings: everything that defines a multiple run of one
// model: run type, optimisation method, criterion, drawing and clearing
// options, steps and the varied parameters (owned).

#include <memory>
#include <string>
#include <vector>

#include "simulator/multirun/multirunparameter.h"

class MultipleRunHost;
class Variable;

enum MultipleRunType : int {
    SweepRun = 0,
    OptimizationRun = 1,
    CurveFitRun = 2,
    MonteCarloRunType = 3,
    LibraryRun = 4,
    SensitivityRun = 5,
    SingleToleranceRun = 6,
    MultipleToleranceRun = 7,
    AllocationRun = 8,
    ToleranceMonteCarloRun = 9,
    ToleranceVarianceRun = 10,
    RunTypeCount = 11
};

inline constexpr int kMethodCount = 8;
// Experiment keywords of the run types and the optimisation methods.
extern const char* const kRunTypeKeywords[RunTypeCount];
extern const char* const kMethodKeywords[kMethodCount];
// Index of a keyword in a table, or -1.
int KeywordIndex(const char* const* table, int count, const std::string& word);

// The varied parameters, owned: a copy of the list holds copies of them.
class MultipleRunParameterList : public std::vector<std::unique_ptr<CMultipleRunParameter>> {
    using Base = std::vector<std::unique_ptr<CMultipleRunParameter>>;

public:
    MultipleRunParameterList() = default;
    MultipleRunParameterList(const MultipleRunParameterList& other) : Base() { *this = other; }
    MultipleRunParameterList& operator=(const MultipleRunParameterList& other)
    {
        if (this == &other) return *this;
        clear();
        for (const auto& p : other) push_back(std::make_unique<CMultipleRunParameter>(*p));
        return *this;
    }
    MultipleRunParameterList(MultipleRunParameterList&&) = default;
    MultipleRunParameterList& operator=(MultipleRunParameterList&&) = default;
};

// What an assignment of the settings takes over: all but the host.
struct MultipleRunSettingsValues {
    Variable* resultVariable = nullptr;
    Variable* compareVariable = nullptr;
    int runType = 0;
    int optimizationMethod = 0;
    std::string resultVariableName;
    std::string compareVariableName;
    int resultRow = 0, resultColumn = 0;
    int compareRow = 0, compareColumn = 0;
    double CompareValue = 0.0;
    int UseCompareValue = 1;
    int ActionBeforeOptimization = 0;
    int ResultVarUsage = 0;
    // The series sweeps its parameters, itself or before an optimisation:
    // their spacing (linear or logarithmic) is used.
    bool SweepsParameters() const
    {
        return runType == SweepRun ||
               ((runType == OptimizationRun || runType == CurveFitRun) && ActionBeforeOptimization == 1);
    }
    double bandwidthBelow = 5.0;
    double bandwidthAbove = 5.0;
    MultipleRunParameterList parameters;
    int Minimize = 1;
    int DrawDuringSimulation = 1;
    int ClearAfterRun = 1;
    int RedrawAfterRun = 0;
    double Tolerance = 0.01;
    int CopyFromStates = 0;
    int Steps = 10;
    int JoinParameterVariation = 1;
    std::string DllName;
    std::string dllSettings;
    // The varied parameters and result variables an experiment named that
    // the model lacks (refused as it was read): a series of these settings
    // would run without them, so it is not started.
    std::vector<std::string> namesNotFound;
    // The variable lines (or the count of them) the section refused as it
    // was read, each said as what it was: a series of these settings would
    // run without them, so it is not started either.
    std::vector<std::string> variableLinesRefused;
};

class CMultipleRunSettings : public MultipleRunSettingsValues {
public:
    explicit CMultipleRunSettings(MultipleRunHost* host) : host(host) {}
    // Both bind the other's variables first; an assignment keeps this host.
    CMultipleRunSettings(const CMultipleRunSettings& other) : host(other.host) { *this = other; }
    CMultipleRunSettings& operator=(const CMultipleRunSettings& other);

    void SetResultVariable(const std::string& name);
    void SetCompareVariable(const std::string& name);
    void BindVariables();
    // A variable that goes is no longer the result or compare variable; its
    // name stays, for the next binding to find again.
    void ForgetVariable(const Variable* variable)
    {
        if (resultVariable == variable) resultVariable = nullptr;
        if (compareVariable == variable) compareVariable = nullptr;
    }
    void ApplyNominalValues();

    // The result element, or null when none is bound.
    double* ResultCell() const;
    double* CompareCell() const;

    MultipleRunHost* host;
};
