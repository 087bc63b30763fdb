#pragma once
// MultipleRunHost: what a multiple run needs of its model. The model thread
// implements it over the Model; tests implement it over closed forms, so
// the series logic is checked without a simulator.

#include <string>
#include <vector>

class Variable;

class MultipleRunHost {
public:
    virtual ~MultipleRunHost() = default;

    // One whole simulation with the checks of a single run (values that
    // become infinite or NaN, breakpoints, the model's stop). 1 when it
    // reached its finish time, else how it ended, as the model's run end:
    // 2 the model stopped it, 3 it failed, 4 a stop request or a breakpoint
    // interrupted it (0 counts as failed). `record`: output points are
    // recorded; `accumulate`: the criterion is summed after every output
    // step (the host calls AccumulateCriterion).
    virtual int RunOnce(int record, int accumulate) = 0;
    // Removes the newest recorded run (optionally redrawing the plots).
    virtual void ClearLastRun(int redraw) = 0;
    virtual void RefreshEditors() {}
    // The final states become the initial values of the next run.
    virtual void CopyStatesToInitials() {}
    // The simulator's initial-state vector, read and written whole.
    virtual std::vector<double> GetInitialStates() { return {}; }
    virtual void SetInitialStates(const std::vector<double>&) {}

    // Name lookups with the element from an index in the name ("m[1,2]");
    // null when not found. Parameters: parameters, initial values, constants.
    virtual Variable* FindParameter(const std::string& name, int& row, int& column) = 0;
    virtual Variable* FindVariable(const std::string& name, int& row, int& column) = 0;
    // The output columns of the experiment's export data that name no
    // variable of the model (loaded again since the experiment was read).
    virtual std::vector<std::string> MissingExportColumns() { return {}; }

    // The message log.
    virtual void LogError(const std::string& text) = 0;  // "Error: " prefixed, shown
    virtual void LogText(const std::string& text) = 0;   // shown
    virtual void LogInfo(const std::string& text) = 0;   // appended only
    // "Warning: " prefixed, not shown.
    virtual void LogWarning(const std::string& text) { LogInfo("Warning: " + text); }

    // Experiment file of the model; empty when none is set.
    virtual std::string ExperimentFileName() { return {}; }
    virtual void MatlabExecute(const std::string&) {}

    // What the multiple-run wizard asks of its model. The choosers run a
    // modal dialog and answer 1 on OK (rows and columns: the shape of a
    // whole variable chosen, 0 for one element or a scalar); 0 on Cancel
    // or without a chooser.
    virtual int ChooseParsInitsOnName(const std::string&, std::string&, int&, int&) { return 0; }
    virtual int ChooseModelName(const std::string&, std::string&, const std::string&) { return 0; }
    virtual int ChooseVariable(const std::string&, std::string&, int&, int&) { return 0; }
    // Parameters, then initial values, one of whose names contains the text.
    virtual void CollectParametersMatching(const std::string&, std::vector<Variable*>&) {}
};
