// The model as the host of its multiple run: single runs on the model
// thread, lookups in the model's lists, the message log and the engine's
// initial-state vector.
#include <memory>
#include <mutex>
#include <utility>

#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/matlab/matlablink.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/dialogs/variablechoosers.h"
#include "simulator/multirun/multirunchoosers.h"
#include "simulator/plots/plotmanager.h"

namespace {

// Both functions that swap or read the choosers hold this lock while they touch the set.
// CurrentMultipleRunChoosers hands out a copy, so the host opens a dialog with the lock already
// released; holding it would block other callers for as long as the dialog is open.
std::mutex choosersMutex;
MultipleRunChoosers& Choosers()
{
    // Built on first use and never deleted, so the set stays usable while static objects are
    // destroyed at exit. Callers must hold choosersMutex, because the reference returned here is
    // unprotected.
    static MultipleRunChoosers* choosers = new MultipleRunChoosers(RealMultipleRunChoosers());
    return *choosers;
}

class ModelMultipleRunHost : public MultipleRunHost {
public:
    // Both pointers are borrowed. The model may be null: the methods that need it then do nothing
    // or return 0, null or an empty value, while the log and MATLAB calls work without it.
    ModelMultipleRunHost(Model* model, CMultipleRun* run) : model(model), run(run) {}

    // The value returned is the end code that CMultipleRun::RunOnce switches on to continue or end
    // the series.
    int RunOnce(int record, int accumulate) override
    {
        if (!model) return 0;
        // Integrals of the criterion start at the run's own start time.
        run->BeginSingleRun(SimulatorStartTime(model->GetBoundSimulator()));
        return model->RunOnceForMultipleRun(record, accumulate);
    }
    void ClearLastRun(int redraw) override
    {
        if (!model) return;
        model->ClearLastRunUnlocked();
        if (redraw) GuardedExport([&] {
            if (PlotManager* plots = model->GetBoundPlotManager()) plots->Redraw();
        });
    }
    // Names the data files are to write but for which the model has no storage. Without a data
    // file manager the list is empty, so the check before the series passes.
    std::vector<std::string> MissingExportColumns() override
    {
        std::vector<std::string> missing;
        const DataFileManager* files = model ? model->GetDataFiles() : nullptr;
        if (!files) return missing;
        for (const std::string& name : files->WriteColumnNames())
            if (!model->FindStorage(name)) missing.push_back(name);
        return missing;
    }
    void CopyStatesToInitials() override
    {
        if (model) model->CopyStatesToInitialsBetweenRuns();
    }
    std::vector<double> GetInitialStates() override
    {
        const auto [cells, count] = InitialStates();
        return cells ? std::vector<double>(cells, cells + count) : std::vector<double>();
    }
    void SetInitialStates(const std::vector<double>& values) override
    {
        const auto [cells, count] = InitialStates();
        // Copies up to the shorter of the two lengths, so values saved when the engine had another
        // number of states cannot run past its array. An empty vector changes nothing.
        for (std::size_t i = 0; cells && i < count && i < values.size(); ++i) cells[i] = values[i];
    }
    Variable* FindParameter(const std::string& name, int& row, int& column) override
    {
        return model ? model->FindParameter(name, row, column, 1) : nullptr;
    }
    Variable* FindVariable(const std::string& name, int& row, int& column) override
    {
        return model ? model->FindVariable(name, row, column, 1) : nullptr;
    }
    void LogError(const std::string& text) override { PostLogError(text.c_str()); }
    void LogText(const std::string& text) override { PostLogText(text.c_str()); }
    void LogWarning(const std::string& text) override { PostLogWarning(text.c_str()); }
    void LogInfo(const std::string& text) override { PostLogInfo(text.c_str()); }
    std::string ExperimentFileName() override
    {
        std::string name;
        if (model) model->GetExperimentFileName(name);
        return name;
    }
    void MatlabExecute(const std::string& command) override { MatlabExecuteCommand(command.c_str()); }
    int ChooseParsInitsOnName(const std::string& preset, std::string& name, int& rows, int& cols) override
    {
        // Works on a copy of the set taken for this call. An unset chooser counts like a null
        // model: 0 is returned and the output arguments stay as they were.
        const auto chooser = CurrentMultipleRunChoosers().parsInits;
        return model && chooser ? chooser(*model, preset, name, rows, cols) : 0;
    }
    int ChooseModelName(const std::string& preset, std::string& name, const std::string& prompt) override
    {
        const auto chooser = CurrentMultipleRunChoosers().modelName;
        return model && chooser ? chooser(*model, preset, name, prompt) : 0;
    }
    int ChooseVariable(const std::string& preset, std::string& name, int& rows, int& cols) override
    {
        const auto chooser = CurrentMultipleRunChoosers().variable;
        return model && chooser ? chooser(*model, preset, name, rows, cols) : 0;
    }
    void CollectParametersMatching(const std::string& filter, std::vector<Variable*>& out) override
    {
        if (model) model->CollectParametersMatching(filter, out);
    }

private:
    std::pair<double*, std::size_t> InitialStates() const
    {
        Simulator* s = model ? model->GetBoundSimulator() : nullptr;
        if (!s) return {nullptr, 0};
        // The engine keeps the initial values of these four groups in one array, so its length is
        // the sum of the counts: 3, 1, 2 and 0 give 6 cells. Leaving one out would save and
        // restore only part of the vector.
        const int count = s->GetRealNrIndStates() + s->GetRealNrDepStates() + s->GetRealNrAlgLoop() +
                          s->GetRealNrConstraints();
        return {s->GetRealInitialStates(), count > 0 ? static_cast<std::size_t>(count) : 0};
    }

    Model* model;
    CMultipleRun* run;
};

}  // namespace

// Returns the set that was in force, so a caller can install its own choosers and later put the
// earlier ones back.
MultipleRunChoosers SetMultipleRunChoosers(MultipleRunChoosers choosers)
{
    std::lock_guard<std::mutex> lock(choosersMutex);
    return std::exchange(Choosers(), std::move(choosers));
}

MultipleRunChoosers CurrentMultipleRunChoosers()
{
    std::lock_guard<std::mutex> lock(choosersMutex);
    return Choosers();
}

// The host keeps the run pointer to tell it when each single run begins, so the run must live as
// long as the host. CMultipleRun meets this by owning the host it gets here.
std::unique_ptr<MultipleRunHost> MakeModelMultipleRunHost(Model* model, CMultipleRun* run)
{
    return std::make_unique<ModelMultipleRunHost>(model, run);
}
