/*
 * Lets the multiple-run engine be tested without a simulator: a run is a call of the test's model
 * function on plain cells. Add creates the variables, each given the address of its entry's cells,
 * and the model reads and writes those cells through Cell. RunOnce evaluates the model once at
 * endTime or, when accumulating, at each output time with a report to the engine after it.
 * Accumulating needs run set beforehand; tests read the public counters and logs afterwards.
 */
#pragma once
// A host for multiple-run tests: named variables with their own cells and
// a closed-form "model" that fills the result cells from the parameters,
// counting runs, recorded runs and removals.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "simulator/model/variable.h"
#include "simulator/multirun/multiplerun.h"

class FakeMultipleRunHost : public MultipleRunHost {
public:
    struct Entry {
        std::string name;
        bool parameter;
        std::unique_ptr<Variable> variable;
        std::vector<double> cells;
    };

    Variable* Add(const std::string& name, double value, bool parameter = true, int rows = 1, int cols = 1)
    {
        auto e = std::make_unique<Entry>();
        e->name = name;
        e->parameter = parameter;
        // Sized before the Variable is made, because the Variable receives the address of this
        // storage. Resizing cells later would move it.
        e->cells.assign(static_cast<std::size_t>(rows) * cols, value);
        e->variable = std::make_unique<Variable>(name.c_str(), 0, e->cells.data(), 0, parameter ? 'P' : 'V', 0, "");
        e->variable->rows = rows;
        e->variable->cols = cols;
        entries.push_back(std::move(e));
        return entries.back()->variable.get();
    }
    // The name must have been added, since the result of Find is used unchecked; k counts from 0.
    double& Cell(const std::string& name, int k = 0) { return Find(name)->cells[static_cast<std::size_t>(k)]; }

    int RunOnce(int record, int accumulate) override
    {
        ++runs;
        // runs is already raised, so 1 means the first run and 0 matches none. A thrown or failed
        // run counts in runs but not in recorded.
        if (throwAtRun == runs) throw "interrupted";
        if (failAtRun == runs) return 0;
        if (accumulate && run) {
            run->BeginSingleRun(startTime);
            for (double t : outputTimes) {
                if (Find("time")) Cell("time") = t;
                // The model runs before the criterion is accumulated, so the engine sees the
                // values of time t, not of the step before.
                if (model) model(*this, t);
                run->AccumulateCriterion();
            }
        } else if (model) {
            model(*this, endTime);
        }
        // Every run starts a new recorded run; `record` only decides about
        // its output points.
        ++recorded;
        if (record) ++recordedWithPoints;
        return 1;
    }
    void ClearLastRun(int redraw) override
    {
        ++clears;
        redraws += redraw;
        --recorded;
    }
    void CopyStatesToInitials() override { ++copies; }
    std::vector<double> GetInitialStates() override { return initialStates; }
    void SetInitialStates(const std::vector<double>& v) override { initialStates = v; }
    Variable* FindParameter(const std::string& name, int& row, int& column) override
    {
        return Lookup(name, row, column, true);
    }
    Variable* FindVariable(const std::string& name, int& row, int& column) override
    {
        return Lookup(name, row, column, false);
    }
    void LogError(const std::string& text) override { errors.push_back(text); }
    void LogText(const std::string& text) override { texts.push_back(text); }
    void LogInfo(const std::string& text) override { infos.push_back(text); }
    std::string ExperimentFileName() override { return experiment; }
    void MatlabExecute(const std::string& command) override { matlabCommands.push_back(command); }
    void RefreshEditors() override { ++refreshes; }

    // The model: fills result cells from the parameters at time t.
    std::function<void(FakeMultipleRunHost&, double t)> model;
    CMultipleRun* run = nullptr;
    std::vector<double> outputTimes;
    double startTime = 0, endTime = 1;
    int recordedWithPoints = 0;
    int runs = 0, failAtRun = 0, throwAtRun = 0, recorded = 0, clears = 0, redraws = 0, copies = 0, refreshes = 0;
    std::vector<double> initialStates;
    std::vector<std::string> errors, texts, infos, matlabCommands;
    std::string experiment;

private:
    Entry* Find(const std::string& name)
    {
        for (auto& e : entries)
            if (e->name == name) return e.get();
        return nullptr;
    }
    // "name" or "name[r,c]".
    Variable* Lookup(const std::string& text, int& row, int& column, bool parametersOnly)
    {
        std::string name = text;
        // -1 tells the caller that no element was given. "m[2,3]" gives name m, row 2, column 3,
        // unconverted; "m[2]" yields one number and is refused.
        row = column = -1;
        const auto open = text.find('[');
        if (open != std::string::npos && text.back() == ']') {
            name = text.substr(0, open);
            if (std::sscanf(text.c_str() + open, "[%d,%d]", &row, &column) != 2) return nullptr;
        }
        Entry* e = Find(name);
        if (!e || (parametersOnly && !e->parameter)) return nullptr;
        return e->variable.get();
    }
    // Entries are held by pointer, so a Variable returned by Add stays valid while more are added.
    std::deque<std::unique_ptr<Entry>> entries;
};
