/*
 * Owns the plots of one manager and the recorded variables they draw, and keeps both in step while
 * runs are made, thinned out and cleared. The create methods put a plot in the list; RemovePlot
 * and DeleteAllPlots tell the listeners, empty the table handles and only then free it. Run
 * methods go over the variables, drawing methods over the plots, where one failing plot does not
 * stop the rest. WritePlots and ReadPlots share a format of a count followed by blocks, and a
 * refused text leaves no plots behind. The exports at the end find a manager by its handle and
 * separate reading it from changing it.
 */
#include "simulator/plots/plotmanager.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <istream>
#include <ostream>

#include "platform/numberfield.h"
#include "simulator/app/messagelog.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanageruse.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/plots/stepresponseplot.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/plottext.h"
#include "simulator/scene3d/d3dplot.h"

// Holds the managers by the integer handle that the exports take; the objects in it are made by
// CreatePlotManager and freed by ClearPlotManager.
HandleTable<PlotManager> PlotManagerTable;

// Gives null for a handle without a manager, so each caller has to test the result.
PlotManager* PlotManagerFromIndex(int plotManager) { return PlotManagerTable.Get(plotManager); }

PlotManager::PlotManager() = default;

PlotManager::~PlotManager()
{
    // The plots go before the variables whose data they draw. The null at the end is the
    // listeners' sign that the manager itself is going, and comes after they have heard of each
    // plot.
    DeleteAllPlots();
    variables.DeleteAll();
    TellRemoval(nullptr);
}

void PlotManager::AutoScale()
{
    for (Plot* p : plots) p->AutoScale();
}

int PlotManager::DistributeCurves()
{
    // A plot that fails turns the result to 0, but the remaining plots still get their turn.
    // Without plots the result is 1.
    int all = 1;
    for (Plot* p : plots)
        if (!p->DistributeCurves()) all = 0;
    return all;
}

namespace {

// Runs one drawing step of a plot; a failure is logged and leaves the
// recorded data alone.
template <class Step>
bool DrawSafely(Step step)
{
    // Catching here keeps a drawing error from ending the loop over the plots or the run that
    // asked for the drawing. The second handler takes whatever is not a std::exception and so has
    // no text to log.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        PostLogError((std::string("A plot could not be drawn: ") + e.what()).c_str());
    } catch (...) {
        PostLogError("A plot could not be drawn.");
    }
    return false;
}

}  // namespace

int PlotManager::Redraw()
{
    // The result is 0 only when a plot threw; the plots after it are still drawn.
    int ok = 1;
    for (Plot* p : plots)
        if (!DrawSafely([p] { p->Redraw(); })) ok = 0;
    return ok;
}

int PlotManager::DrawLastPoints(int n)
{
    int ok = 1;
    for (Plot* p : plots)
        if (!DrawSafely([p, n] { p->DrawLastPointsOnWindow(n); })) ok = 0;
    return ok;
}

int PlotManager::ReplayPoint(int run, int sample)
{
    // Only an answer of exactly 1 counts. A plot that throws does so before the "or", so it leaves
    // the answers of the others standing.
    int any = 0;
    for (Plot* p : plots)
        DrawSafely([&] { any |= p->ReplayPoint(run, sample) == 1; });
    return any;
}

Plot* PlotManager::AddPlot(Plot* plot)
{
    // From here on the manager owns the plot. The pointer returned is for use only, and the caller
    // must not delete it.
    plots.push_back(plot);
    return plot;
}

// Like its neighbours, this only adds the plot to the manager's list; it has no table index until
// an export or the reader of an experiment registers it.
Plot* PlotManager::CreateGraphPlot() { return AddPlot(new GraphPlot(this)); }

Plot* PlotManager::CreateVisualPlot() { return AddPlot(new VisualPlot(this)); }

Plot* PlotManager::CreateStepResponsePlot() { return AddPlot(new StepResponsePlot(this)); }

Plot* PlotManager::CreateBodePlot() { return AddPlot(new BodePlot(this)); }

Plot* PlotManager::CreateBodeGainPlot() { return AddPlot(new BodeGainPlot(this)); }

Plot* PlotManager::CreateBodePhasePlot() { return AddPlot(new BodePhasePlot(this)); }

Plot* PlotManager::CreatePoleZeroPlot() { return AddPlot(new PoleZeroPlot(this)); }

Plot* PlotManager::CreateNyquistPlot() { return AddPlot(new NyquistPlot(this)); }

Plot* PlotManager::CreateNicholsPlot() { return AddPlot(new NicholsPlot(this)); }

Plot* PlotManager::CreateHistogram() { return AddPlot(new Histogram(this)); }
Plot* PlotManager::CreateD3DPlot() { return AddPlot(new D3DPlot(this)); }

namespace {

Plot* NthOfKind(const std::vector<Plot*>& plots, int kind, int n)
{
    if (n < 0) return nullptr;
    // The countdown is reached only for a plot of the right kind, thanks to the order of the two
    // tests. With graph, 3-D, graph and n = 1, the first graph lowers n to 0, the 3-D plot leaves
    // it alone, and the second graph is returned.
    for (Plot* p : plots)
        if (p->GetKind() == kind && n-- == 0) return p;
    return nullptr;
}

}  // namespace

Plot* PlotManager::GetNthGraphPlot(int n) const { return NthOfKind(plots, Plot::kGraph, n); }

Plot* PlotManager::GetNthD3DPlot(int n) const { return NthOfKind(plots, Plot::k3D, n); }

// Compares addresses without looking into the plot, so null simply gives false.
bool PlotManager::Owns(const Plot* plot) const { return std::find(plots.begin(), plots.end(), plot) != plots.end(); }

void PlotManager::CollectPlotWindows(std::vector<platform::HWND>& windows) const
{
    // Adds one entry per plot in list order, also for a plot whose window was never registered,
    // and keeps what the vector already held.
    for (Plot* p : plots) windows.push_back(p->GetWindowHandle());
}

void PlotManager::UpdateTitles(const std::string& newName, const std::string& oldName)
{
    for (Plot* p : plots) p->UpdateDefaultTitle(newName, oldName);
}

void WriteRecordedVariableNames(std::ostream& out, const VariableDataList& list)
{
    // The number of names comes first, so that a reader knows how many quoted lines follow; an
    // empty list is written as a lone 0.
    out << list.GetSize() << '\n';
    for (int i = 0; i < list.GetSize(); ++i) out << '"' << list.GetAt(i)->GetName() << "\"\n";
}

int PlotManager::WritePlots(std::ostream& out, double version, const std::string& trailing)
{
    int stored = 0;
    for (Plot* p : plots) stored += p->IsStored() != 0;
    // The count stands before the blocks, so the stored plots are counted in a pass of their own.
    // The trailing text counts as one more block: three stored plots and a trailing text give 4.
    // The test in the write loop must match this one, or ReadPlots will refuse the text.
    out << stored + (trailing.empty() ? 0 : 1) << '\n';
    PlotTextWriter writer(out);
    for (Plot* p : plots)
        if (p->IsStored() && !p->Write(writer, version)) return 0;
    if (!trailing.empty()) out << trailing << '\n';
    // Catches a stream that failed along the way even though each plot reported success.
    return out ? 1 : 0;
}

namespace {

bool IsPlotKeyword(const std::string& word)
{
    // These are the same seven words that ReadPlots turns into plots. A new kind belongs in both
    // places: missing here, its line would not be checked for extra words.
    static const char* const kKnown[] = {"GraphPlot", "D3DPlot", "StepResponsePlot", "BodePlot",
                                         "NyquistPlot", "VisualPlot", "Histogram"};
    return std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return word == k; }) !=
           std::end(kKnown);
}

// The next word without consuming it (empty at the end).
std::string PeekWord(std::istream& in)
{
    // The stream must be able to go back to this position, so it can't be a pipe.
    const auto at = in.tellg();
    std::string word;
    in >> word;
    // Reading at the end sets the fail state, and seekg does nothing on a failed stream, so the
    // state has to be cleared before going back.
    in.clear();
    in.seekg(at);
    return word;
}

}  // namespace

int PlotManager::ReadPlots(std::istream& in, double version)
{
    PlotTextReader reader(in);
    reader.SetNameCheck(nameCheck);
    // Cleared first, so that a reason left by an earlier text is not taken for this one's.
    readRefused.clear();
    // The count is read as every count of an experiment: the whole field.
    long m = 0;
    // A count that is missing, negative, too large or followed by other characters ends the
    // reading before a plot is made.
    if (platform::ReadWholeField(reader.Word(), 0, INT_MAX, m) != platform::FieldResult::FieldRead) return 0;
    // Lists only the plots made by this call, so that a refusal can take them back without
    // touching plots the manager already had.
    std::vector<Plot*> read;
    for (long i = 0; i < m && reader.Refused().empty(); ++i) {
        // Fewer plots than counted: the count does not match the blocks.
        const std::string next = PeekWord(in);
        // A bracket opens the next section of the experiment. With a count of 3 and a bracket
        // after two blocks, the message says that the section holds 2 plots, not 3.
        if (next.empty() || next[0] == '[') {
            reader.Refuse((next.empty() ? "the text ends after " : "the section holds ") + std::to_string(i) +
                          " plots, not the " + std::to_string(m) + " its count gives");
            break;
        }
        const std::string word = reader.Word();
        // Only known words are tested here, so a misspelt one gets the message about an unknown
        // kind further down and not this one.
        if (IsPlotKeyword(word) && !reader.LineEnds()) {
            reader.Refuse("\"" + word + "\" is not alone on its line");
            break;
        }
        Plot* plot = nullptr;
        if (word == "GraphPlot")
            plot = CreateGraphPlot();
        else if (word == "StepResponsePlot")
            plot = CreateStepResponsePlot();
        else if (word == "BodePlot")
            plot = CreateBodePlot();
        else if (word == "NyquistPlot")
            plot = CreateNyquistPlot();
        else if (word == "VisualPlot")
            plot = CreateVisualPlot();
        else if (word == "Histogram")
            plot = CreateHistogram();
        else if (word == "D3DPlot")
            plot = CreateD3DPlot();
        // The plot is already in the manager's list when its block is read, so a failed block has
        // to go through RemovePlot. The pointer is not null afterwards, which keeps the
        // unknown-kind message from being added, but it must not be used again.
        if (plot && !plot->Read(reader, version)) {
            RemovePlot(plot);
            if (reader.AtEnd())
                reader.RefuseAtEnd("the " + word + " block is not whole");
            else
                reader.Refuse("the " + word + " block is not whole");
        } else if (plot)
            read.push_back(plot);
        // A word that names no kind of plot (a block word misspelt or cut)
        // would drop that plot with all it holds.
        if (!plot) reader.Refuse("\"" + word.substr(0, 64) + "\" is no kind of plot block");
    }
    // Success needs the whole text to be accepted; a single refusal anywhere drops the good blocks
    // as well.
    if (reader.Refused().empty()) return 1;
    // A block misread would give plots nobody made: none of this text stays.
    for (Plot* plot : read) RemovePlot(plot);
    readRefused = reader.Refused();
    return 0;
}

void PlotManager::DescribePlots(std::vector<std::string>& lines)
{
    for (Plot* p : plots) {
        // Leaves out the same plots as WritePlots, so the description matches what an experiment
        // stores. An empty line goes before each plot.
        if (!p->IsStored()) continue;
        lines.push_back("");
        p->Describe(lines);
    }
}

int PlotManager::RemovePlot(Plot* plot)
{
    auto it = std::find(plots.begin(), plots.end(), plot);
    // A plot of another manager, or one already removed, ends here before a listener is told or a
    // handle emptied.
    if (it == plots.end()) return 0;
    // Whoever lists the plot (the model, a linear system) hears of it while
    // its handle still names it; then the handle is emptied, so that no
    // table hands out the freed plot.
    TellRemoval(plot);
    ForgetPlot(plot);
    // The position found above is used again after the listeners were called, so they must not add
    // plots to this manager or remove any from it.
    delete *it;
    plots.erase(it);
    return 1;
}

void PlotManager::DeleteAllPlots()
{
    // Out of the list first, so that a listener told of one finds none of
    // them there; every handle is emptied with one pass over the tables.
    std::vector<Plot*> going;
    going.swap(plots);
    // All listeners hear of all plots before the first one is freed, so they may still look at any
    // of them. Both loops go backwards, the latest plot first.
    for (auto it = going.rbegin(); it != going.rend(); ++it) TellRemoval(*it);
    ForgetPlotsOf(this);
    for (auto it = going.rbegin(); it != going.rend(); ++it) delete *it;
}

void PlotManager::AddPlotRemovalListener(const void* owner, PlotRemovalListener listener)
{
    // The owner serves only as a key for taking the listener out again. One owner may add several.
    removalListeners.emplace_back(owner, std::move(listener));
}

void PlotManager::RemovePlotRemovalListeners(const void* owner)
{
    // Takes out all entries of the owner at once. An owner must do this before it is destroyed if
    // its listeners refer to it.
    std::erase_if(removalListeners, [owner](const auto& entry) { return entry.first == owner; });
}

void PlotManager::TellRemoval(const Plot* plot)
{
    // A listener may remove itself (or others) while being told.
    const auto listeners = removalListeners;
    // Because the loop runs over the copy, a listener removed during the round is still called in
    // it, and one added during the round is first called in the next.
    for (const auto& entry : listeners) entry.second(plot);
}

int PlotManager::CollectUsedFiles(std::vector<std::string>& files)
{
    for (Plot* p : plots) p->CollectUsedFiles(files);
    return 1;
}

int PlotManager::RecordValues() { return variables.RecordLive(); }

bool PlotManager::CreateNewRun(int points, const std::function<bool()>& stopAsked)
{
    const int n = variables.GetSize();
    int made = 0;
    bool stopped = false;
    for (; made < n; ++made) {
        // Asks at the first variable and then once per kEntriesPerStopLook, so that a long list
        // can be interrupted without a call for each entry. An empty function means that nothing
        // can stop the work.
        if (made % VariableDataList::kEntriesPerStopLook == 0 && stopAsked && stopAsked()) {
            stopped = true;
            break;
        }
        variables.GetAt(made)->NewRun();
    }
    // Room for the points is made only once every variable has its new run. A refusal here is
    // handled like a stop in the loop, and by then made equals n, so all the new runs are taken
    // back.
    if (!stopped && !variables.SizeNewRuns(points, stopAsked)) stopped = true;
    if (stopped) {
        // Each new run is still empty: taking them back leaves no run half made or half sized.
        for (int i = 0; i < made; ++i) variables.GetAt(i)->TakeBackNewRun();
        return false;
    }
    // The plots hear of the run only when it is complete for all variables, so they never start on
    // one that is taken back.
    for (Plot* p : plots) p->NewRun();
    return true;
}

void PlotManager::ClearLastRun()
{
    // All variables drop the run together. A curve finds its x and y values by the same run
    // number, which would pair the wrong data if only some were cleared. The same holds for the
    // clearing methods below.
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->ClearLastRun();
}

void PlotManager::ClearPreviousRuns()
{
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->ClearPreviousRuns();
}

void PlotManager::ClearAllRuns()
{
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->ClearAllRuns();
}

void PlotManager::HalveCurrentRun()
{
    // Applied to every variable for the same reason: sample k of one must still belong to sample k
    // of the others.
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->HalveCurrentRun();
}

int PlotManager::ResampleRecordedData(int n, const std::vector<double>& positions, int asNewRun)
{
    // Stops at the first variable that fails; those before it have already been resampled when 0
    // is returned.
    for (int i = 0; i < variables.GetSize(); ++i)
        if (!variables.GetAt(i)->AddResampled(n, positions, asNewRun)) return 0;
    return 1;
}

void PlotManager::SwapRuns(int i, int j)
{
    // The swap covers all variables, so that a run number goes on meaning the same run for each.
    for (int k = 0; k < variables.GetSize(); ++k) variables.GetAt(k)->SwapRuns(i, j);
}

// ---- Exports ----


KVX_SIMULATOR_API int CreatePlotManager()
{
    return GuardedExport(-1, [&]() -> int {
        auto* manager = new PlotManager;
        const int handle = PlotManagerTable.Add(manager);
        // Without a handle nobody could reach the manager or free it later, so it is deleted at
        // once and the negative number returned.
        if (handle < 0) delete manager;
        return handle;
    });
}

KVX_SIMULATOR_API void ClearPlotManager(int plotManager)
{
    GuardedExport([&] {
        ChangeUnusedPlotManager(plotManager, "ClearPlotManager", [plotManager](PlotManager&) {
            // The handle is taken out of the table first, so that whoever is notified can no
            // longer look the manager up. The plot handles are emptied while the plots still
            // exist, and only then does the delete free them.
            PlotManager* m = PlotManagerTable.Release(plotManager);
            if (m) NotifyPlotManagerCleared(plotManager);
            ForgetPlotsOf(m);
            delete m;
        });
    });
}

KVX_SIMULATOR_API PlotManager* GetPlotManager(int plotManager)
{
    // The cast gives the failure value the same type as the result; a bare nullptr has a type of
    // its own.
    return GuardedExport(static_cast<PlotManager*>(nullptr), [&]() -> PlotManager* {
        return PlotManagerFromIndex(plotManager);
    });
}

KVX_SIMULATOR_API VariableDataList* GetPlotManagerVariableDataList(int plotManager)
{
    return GuardedExport(static_cast<VariableDataList*>(nullptr), [&]() -> VariableDataList* {
        PlotManager* m = PlotManagerFromIndex(plotManager);
        // The list is part of the manager, so the pointer is good only until ClearPlotManager and
        // must not be deleted.
        return m ? &m->GetVariableDataList() : nullptr;
    });
}

KVX_SIMULATOR_API VariableData* PlotManagerAcquireVariableData(int plotManager, const char* name, double* live)
{
    return GuardedExport(static_cast<VariableData*>(nullptr), [&]() -> VariableData* {
        // Tested here because Acquire looks the variable up by this name.
        if (!name) return nullptr;
        return ChangeUnusedPlotManager(plotManager, "PlotManagerAcquireVariableData", static_cast<VariableData*>(nullptr),
                                       [&](PlotManager& m) { return m.GetVariableDataList().Acquire(name, live); });
    });
}

KVX_SIMULATOR_API void PlotManagerReleaseVariableData(int plotManager, const char* name)
{
    GuardedExport([&] {
        ChangeUnusedPlotManager(plotManager, "PlotManagerReleaseVariableData",
                                [&](PlotManager& m) { m.GetVariableDataList().Release(name); });
    });
}

// Makes an export that performs one action and drops its result. The call is pasted after "m.", so
// it needs its brackets, and the export's name is also passed on as text.
#define KVX_PM_ACTION(exportName, call)                                                            \
    KVX_SIMULATOR_API void exportName(int plotManager)                                             \
    {                                                                                              \
        GuardedExport([&] { ChangeUnusedPlotManager(plotManager, #exportName, [](PlotManager& m) { m.call; }); }); \
    }

// CreateNewRun is called here without arguments and so uses the defaults of its declaration.
KVX_PM_ACTION(PlotManagerRecordValues, RecordValues())
KVX_PM_ACTION(PlotManagerCreateNewRun, CreateNewRun())
#undef KVX_PM_ACTION

KVX_SIMULATOR_API void PlotManagerAutoScale(int plotManager)
{
    GuardedExport([&] {
        // ReadPlotManager passes on a result, so the lambda returns a 0 that nobody uses.
        ReadPlotManager(plotManager, 0, [](PlotManager& m) {
            m.AutoScale();
            return 0;
        });
    });
}

// Fewer runs: the numerical-values cross moves to what is left.
#define KVX_PM_RUNS_ACTION(exportName, call)                                                        \
    KVX_SIMULATOR_API void exportName(int plotManager)                                              \
    {                                                                                               \
        GuardedExport([&] {                                                                         \
            ChangeUnusedPlotManager(plotManager, #exportName, [](PlotManager& m) {                  \
                m.call;                                                                             \
                RefreshShownNumericalValuesCross();                                                 \
            });                                                                                     \
        });                                                                                         \
    }

// In these four the cross is refreshed within the same change, after the data have shrunk, so it
// can't go on pointing at a sample that is gone.
KVX_PM_RUNS_ACTION(PlotManagerHalveCurrentRun, HalveCurrentRun())
KVX_PM_RUNS_ACTION(PlotManagerClearLastRun, ClearLastRun())
KVX_PM_RUNS_ACTION(PlotManagerClearPreviousRuns, ClearPreviousRuns())
KVX_PM_RUNS_ACTION(PlotManagerClearAllRuns, ClearAllRuns())
#undef KVX_PM_RUNS_ACTION

KVX_SIMULATOR_API int PlotManagerDrawLastPoints(int plotManager, int n)
{
    return GuardedExport(0, [&]() -> int {
        // A manager that can't be read gives 0, the same as a plot that failed to draw; the caller
        // can't tell the two apart.
        return ReadPlotManager(plotManager, 0, [n](PlotManager& m) { return m.DrawLastPoints(n); });
    });
}

KVX_SIMULATOR_API int PlotManagerRedraw(int plotManager)
{
    return GuardedExport(0, [&]() -> int {
        return ReadPlotManager(plotManager, 0, [](PlotManager& m) { return m.Redraw(); });
    });
}

KVX_SIMULATOR_API int PlotManagerDistributeCurves(int plotManager)
{
    return GuardedExport(0, [&]() -> int {
        // Gives 1 when all plots could distribute their curves, which includes a manager without
        // plots.
        return ReadPlotManager(plotManager, 0, [](PlotManager& m) { return m.DistributeCurves(); });
    });
}
