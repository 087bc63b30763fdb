// The experiment description.

#include "simulator/experiment/experimentdescription.h"

#include <sstream>

#include "platform/clipboard.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/experiment/runspecsection.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/multirun/multiplerun.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"

namespace {

// Leaves the options as they come, and their defaults have every section on.
bool DescribeAll(DescriptionOptions&) { return true; }
// localtime_r fills a local struct, so the result does not depend on the buffer that localtime
// shares between callers.
std::tm LocalNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

// Neither pointer is ever null, as the setters put the default back for null; they are therefore
// called without a check.
DescriptionChooser chooser = DescribeAll;
DescriptionClock headerClock = LocalNow;

// The underline is as long as the title: "Parameters:" gets 11 equal signs. A blank line follows.
void Title(std::vector<std::string>& lines, const std::string& title)
{
    lines.push_back(title);
    lines.push_back(std::string(title.size(), '='));
    lines.emplace_back();
}

// An empty list gives the single line in `none`, so a section never looks cut off.
void ValueLines(std::vector<std::string>& lines, const std::vector<Variable*>& list, const char* none)
{
    if (list.empty()) lines.emplace_back(none);
    for (const Variable* v : list) {
        std::ostringstream text;
        v->WriteValueText(text);
        lines.push_back(text.str());
    }
}

// Each number is taken modulo 100, which turns a tm_year of 125 into 25 and keeps the text at
// eight characters for values of 0 and up.
std::string TwoDigits(int a, char sep, int b, int c)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%02d", a % 100, sep, b % 100, sep, c % 100);
    return text;
}

}  // namespace

// Returns the chooser in force before, so that a caller can put it back later. Null restores the
// default.
DescriptionChooser SetDescriptionChooser(DescriptionChooser next)
{
    DescriptionChooser old = chooser;
    chooser = next ? next : DescribeAll;
    return old;
}

DescriptionClock SetDescriptionClock(DescriptionClock next)
{
    DescriptionClock old = headerClock;
    headerClock = next ? next : LocalNow;
    return old;
}

// Builds the text in a fixed order and changes no option. The time comes in as an argument, so the
// same model and time can give the same header.
std::vector<std::string> DescribeExperiment(Model& model, const DescriptionOptions& options, const std::tm& now)
{
    std::vector<std::string> lines{"Korvex Experiment Description", "=============================", ""};
    std::string experiment;
    lines.push_back("Model:      " + model.GetName());
    lines.push_back("Experiment: " + (model.GetExperimentName(experiment) ? experiment : "No Experiment Name"));
    lines.emplace_back();
    // Month, day, year, with tm_mon counted from 0: 5 March 2025 has tm_mon 2 and tm_year 125 and
    // gives 03/05/25.
    lines.push_back("Date:\t\t" + TwoDigits(now.tm_mon + 1, '/', now.tm_mday, now.tm_year));
    lines.push_back("Time:\t\t" + TwoDigits(now.tm_hour, ':', now.tm_min, now.tm_sec));
    lines.emplace_back();
    lines.emplace_back("Version:\tPC Version 3.3");
    lines.emplace_back();
    lines.emplace_back();
    // A section that is switched off leaves no trace, not even its title. One that is on ends with
    // two blank lines, even if its body adds nothing.
    auto section = [&](bool on, const char* title, auto&& body) {
        if (!on) return;
        Title(lines, title);
        body();
        lines.emplace_back();
        lines.emplace_back();
    };
    section(options.parameters, "Parameters:",
            [&] { ValueLines(lines, model.GetList(Model::Parameters), "No Parameters"); });
    section(options.initialValues, "Initial Values:",
            [&] { ValueLines(lines, model.GetList(Model::InitialValues), "No Initial Values"); });
    section(options.plots, "Plot Specifications:", [&] {
        if (PlotManager* plots = model.GetBoundPlotManager()) GuardedExport([&] { plots->DescribePlots(lines); });
    });
    section(options.runSettings, "Run Specifications:",
            [&] { DescribeRunSpecifications(model.GetBoundSimulator(), lines); });
    section(options.frequencyAnalysis, "Frequency Analysis Settings:", [&] {
        for (const LinearizationInfo* r : LinearizationInfosOfModel(ModelTableIndexOf(&model)))
            r->WriteDescription(lines);
    });
    section(options.multipleRun, "Multiple Run Specifications:", [&] {
        if (CMultipleRun* run = model.GetMultipleRun()) run->GetDescription(lines);
    });
    section(options.exportData, "Export Data:", [&] {
        if (DataFileManager* files = model.GetDataFiles()) files->WriteDescription(lines);
    });
    // Written without the helper because it comes last and needs no blank lines after it.
    if (options.breakPoints) {
        Title(lines, "BreakPoints:");
        model.BreakPoints().Describe(lines);
    }
    return lines;
}

std::string JoinDescription(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Returns 0 for a cancelled choice, a lock not obtained in time or a clipboard failure.
int CopyExperimentDescription(Model& model, const void* owner)
{
    DescriptionOptions options;
    if (!chooser(options)) return 0;
    std::string text;
    {
        // The lock ends with this block. The text is complete by then, so the simulation is not
        // held up while the clipboard is opened and filled.
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kCommandLockWaitMs)) return 0;
        text = JoinDescription(DescribeExperiment(model, options, headerClock()));
    }
    if (!platform::OpenClipboard(owner)) {
        PostLogError("Cannot open the Clipboard");
        return 0;
    }
    // From here on the clipboard is open, and each way out has to close it or other programs could
    // not use it.
    if (!platform::EmptyClipboard()) {
        PostLogError("Cannot empty the Clipboard");
        platform::CloseClipboard();
        return 0;
    }
    // The result is kept until after the close, so that success is logged and returned with the
    // clipboard already free.
    const bool stored = platform::SetClipboardData(platform::CF_OEMTEXT, text);
    platform::CloseClipboard();
    if (stored) PostLogInfo("Experiment is copied to the clipboard.");
    return stored ? 1 : 0;
}
