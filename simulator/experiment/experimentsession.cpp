// The front end's experiment commands of a model.

#include "simulator/experiment/experimentsession.h"

#include "platform/messagebox.h"
#include "platform/ui/commondialogs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/oldexperimentset.h"
#include "simulator/model/model.h"
#include "simulator/model/runuse.h"

namespace {

const char* const kSaveFilter =
    "Version 3.3 Experiment Files (*.exp)|*.exp|Version 3.2 Experiment Files (*.exp)|*.exp|"
    "Version 3.1 Experiment Files (*.exp)|*.exp|Version 3.0 Experiment Files (*.exp)|*.exp|All Files (*.*)|*.*||";
const char* const kOpenFilter =
    "Version 3.x Experiment Files (*.exp)|*.exp|Version 2.x Experiment Files (*.p)|*.p|All Files (*.*)|*.*||";

// The chosen file and version; false on cancel.
bool AskSaveFile(const std::string& initial, std::string& file, double& version)
{
    ui::CFileDialog dialog(false, "*.exp", initial, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kSaveFilter);
    if (dialog.DoModal() != ui::IDOK || dialog.GetPathName().empty()) return false;
    file = dialog.GetPathName();
    version = VersionOfSaveFilter(dialog.FilterIndex());
    return true;
}

bool HasExpExtension(const std::string& file)
{
    const std::size_t dot = file.rfind('.');
    return dot != std::string::npos && file.compare(dot, std::string::npos, ".exp") == 0;
}

// Writes with the lock already held.
int WriteLocked(Model& model, std::string file, double version)
{
    if (file.empty()) {
        std::string current;
        model.GetExperimentFileName(current);
        if (!AskSaveFile(current, file, version)) return 0;
    }
    return WriteExperimentFile(model, file, version);
}

}  // namespace

double VersionOfSaveFilter(int filterIndex)
{
    switch (filterIndex) {
    case 2: return 3.2;
    case 3: return 3.1;
    case 4: return 3.0;
    default: return kExperimentVersion;
    }
}

int ModelWriteExperiment(Model& model, const std::string& file, double version, const char* what)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, model, what)) return 0;
    LogErrorCapture capture;
    const int written = WriteLocked(model, file, version);
    model.SetCommandErrors(capture.Errors());
    return written;
}

int ModelSaveExperiment(Model& model)
{
    std::string file;
    model.GetExperimentFileName(file);
    return ModelWriteExperiment(model, file, kExperimentVersion, "ExperimentSave");
}

int ModelSaveExperimentAs(Model& model)
{
    std::string current;
    model.GetExperimentFileName(current);
    if (current.size() >= 5 && current.compare(current.size() - 4, 4, ".exp") == 0) current.resize(current.size() - 4);
    std::string file;
    double version = kExperimentVersion;
    if (!AskSaveFile(current, file, version)) return 0;
    return ModelWriteExperiment(model, file, version, "ExperimentSaveAs");
}

int ModelCheckForExperimentSave(Model& model, const char* what)
{
    // Under the idle lock, so that a run cannot refuse the write after the
    // question was answered.
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, model, what)) return 0;
    if (!model.GetExperimentChanged()) return 1;
    const int answer = platform::MessageBox("The current experiment has changed.\r\nDo you wish to save the experiment?",
                                            "Warning", platform::MB_YESNOCANCEL | platform::MB_ICONWARNING);
    if (answer == platform::IDCANCEL) return 0;
    model.SetExperimentChanged(0);
    if (answer != platform::IDYES) return 1;
    const int written = WriteLocked(model, std::string(), kExperimentVersion);
    // Changes that were not written are still to be saved.
    if (!written) model.SetExperimentChanged(1);
    return written;
}

int ModelLoadExperiment(Model& model, const std::string& requested)
{
    if (!ModelCheckForExperimentSave(model, "LoadExperiment")) return -1;
    std::string file = requested;
    if (file.empty()) {
        ui::CFileDialog dialog(true, "*.exp", {}, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT, kOpenFilter);
        if (dialog.DoModal() != ui::IDOK || dialog.GetPathName().empty()) return -1;
        file = dialog.GetPathName();
    }
    // Marked before the wait for the lock: a stop asked for at any moment
    // from here on ends this load, the experiment then read in part (its
    // sections look for the stop as they go).
    Model::LoadMark mark(model);
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockModelIdleOrRefuse(lock, model, "LoadExperiment")) return -1;
    LogErrorCapture capture;
    int result = -1;
    if (mark.BeginReading()) {
        model.SetExperimentChanged(0);
        model.ForgetForNewExperiment();
        model.SetUnmatchedExperimentNames(0);
        model.CloseModelWindows();
        const std::string loading = "Loading Experiment File: \"" + file + "\"";
        PostLogInfo(loading.c_str());
        if (!HasExpExtension(file)) {
            result = LoadOldExperimentSet(model, file);
        } else if (LoadExperimentFile(model, file, ExperimentAll)) {
            result = 1;
            if (!mark.Stopped()) model.BindRecordedData();
        }
    }
    // A stop that came after the last look ends the load all the same.
    if (mark.Stopped()) {
        PostLogError("Loading of the experiment stopped");
        result = -1;
    }
    model.SetCommandErrors(capture.Errors());
    // Not after a refused value or a name the model lacks: the log's last
    // word must not contradict the lines above it.
    if (result >= 0 && capture.Errors().empty() && model.GetUnmatchedExperimentNames() == 0)
        PostLogInfo("Experiment loaded successfully");
    return result;
}
