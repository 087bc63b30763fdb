// Writing the experiment file: the sections in their fixed order, each
// followed by an empty line but the last.

#include <locale>
#include <sstream>

#include "kernel/simulator.h"
#include "platform/atomicfile.h"
#include "platform/roundtripnumbers.h"
#include "platform/messagebox.h"
#include "simulator/app/messagelog.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"

namespace {

// The lists whose display units are written, in the file's order.
const Model::ListId kUnitLists[] = {
    Model::Parameters,    Model::InitialValues,  Model::PlainVariables, Model::States,
    Model::Rates,         Model::DependentStates, Model::DependentRates, Model::AlgLoopIn,
    Model::AlgLoopOut,    Model::ConstraintIn,   Model::ConstraintOut,  Model::ImportVariables,
    Model::ExportVariables};

void WriteEntries(std::ostream& out, const std::vector<Variable*>& list)
{
    for (const Variable* v : list) v->WriteListEntry(out);
}

int WritePlotSpecifications(Model& model, std::ostream& out, double version)
{
    PlotManager* plots = model.GetBoundPlotManager();
    VariableDataList* data = plots ? &plots->GetVariableDataList() : nullptr;
    const int n = data ? data->GetSize() : 0;
    out << n << '\n';
    for (int i = 0; i < n; ++i) out << '"' << data->GetAt(i)->GetName() << "\"\n";
    if (model.GetPlotManager() < 0) return 1;
    // A 3D animation plot closed in this session is saved only when the
    // user wants it.
    std::string closed3D;
    if (!model.GetLastD3DPlotSettings().empty() &&
        platform::MessageBox("Korvex found a closed 3D Animation Plot,\nshould this plot also be saved in the experiment?",
                             "Korvex Question", platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDYES)
        closed3D = model.GetLastD3DPlotSettings();
    // A plot manager cleared since the model was bound writes nothing.
    return GuardedExport(-1, [&] { return plots ? plots->WritePlots(out, version, closed3D) : -1; }) > 0 ? 1 : 0;
}

}  // namespace

int WriteExperimentText(Model& model, std::ostream& out, double version)
{
    // The user's numbers read back as they were: the writers of every
    // section stream their doubles through this locale.
    out.imbue(platform::RoundTripNumbersLocale());
    out.precision(13);
    out << "[Version]\nVersionNumber\t" << version << "\n\n";

    out << "[Parameters]\n";
    WriteEntries(out, model.GetList(Model::Parameters));
    out << '\n';
    static const char* const kSelections[] = {"Favorites", "Input Probes", "Output Probes"};
    for (int type = 1; type <= 3; ++type) {
        // Files older than 3.2 have no selections, only their empty lines.
        if (version >= 3.2) {
            out << '[' << kSelections[type - 1] << "]\n";
            WriteEntries(out, *model.SelectionList(type));
        }
        out << '\n';
    }
    out << "[Frequency Responses]\n";
    WriteFrequencyResponses(ModelTableIndexOf(&model), out, version);
    out << '\n';

    out << "[Units]\n";
    for (Model::ListId id : kUnitLists)
        for (const Variable* v : model.GetList(id)) v->WriteUnitLine(out);
    out << '\n';

    out << "[Initial Values]\n";
    WriteEntries(out, model.GetList(Model::InitialValues));
    out << '\n';

    out << "[Plot Specifications]\n";
    if (!WritePlotSpecifications(model, out, version)) return 0;
    out << '\n';

    out << "[Run Specifications]\n";
    if (!WriteRunSpecifications(model.GetBoundSimulator(), out, version)) return 0;
    out << "EndlessSimulation\t" << model.endless << "\n\n";

    out << "[Multiple Run Specifications]\n";
    if (CMultipleRun* run = model.GetMultipleRun())
        if (!run->WriteExperimentData(out, version)) return 0;
    out << '\n';

    out << "[Export Data]\n";
    if (DataFileManager* files = model.GetDataFiles())
        if (!files->WriteExperimentData(out)) return 0;
    out << '\n';

    out << "[BreakPoints]\n";
    model.BreakPoints().WriteSection(out);
    return out ? 1 : 0;
}

void UpdatePlotTitles(Model& model, const std::string& newName, const std::string& oldName)
{
    GuardedExport([&] {
        if (PlotManager* plots = model.GetBoundPlotManager()) plots->UpdateTitles(newName, oldName);
    });
}

int WriteExperimentFile(Model& model, const std::string& file, double version)
{
    if (file.empty()) return 0;
    std::string oldFile;
    model.GetExperimentFileName(oldFile);
    // Relative data-file names are written against the new file's folder;
    // plots titled by the experiment take the new name before they are
    // written, and give it back when the file is not.
    model.SetExperimentName(file.c_str());
    UpdatePlotTitles(model, file, oldFile);
    auto restore = [&] {
        UpdatePlotTitles(model, oldFile, file);
        model.SetExperimentName(oldFile.c_str());
    };
    std::ostringstream text;
    if (!WriteExperimentText(model, text, version)) {
        restore();
        return 0;
    }
    std::string why;
    if (!platform::WriteFileAtomically(file, text.str(), why)) {
        PostLogError("Error opening file");
        if (!why.empty()) PostLogError(why.c_str());
        restore();
        return 0;
    }
    model.SetExperimentChanged(0);
    return 1;
}
