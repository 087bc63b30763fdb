#pragma once
// PlotManager: the plots of one model and the recorded variables they show.
// It creates the plots, passes run events (new run, clear runs, record one
// output point) to the recorded variables and to the plots, and writes and
// reads the plots as the experiment's plot specifications.

#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "simulator/export.h"
#include "simulator/model/handletable.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/variabledata.h"

class KVX_SIMULATOR_CLASS PlotManager final {
public:
    PlotManager();
    ~PlotManager();
    PlotManager(const PlotManager&) = delete;
    PlotManager& operator=(const PlotManager&) = delete;

    virtual void AutoScale();
    // 1 only when every plot could (1 for no plots).
    virtual int DistributeCurves();

    // Factories: the new plot, appended to the manager's list.
    Plot* CreateGraphPlot();
    Plot* CreateVisualPlot();
    Plot* CreateStepResponsePlot();
    Plot* CreateBodePlot();
    Plot* CreateBodeGainPlot();
    Plot* CreateBodePhasePlot();
    Plot* CreatePoleZeroPlot();
    Plot* CreateNyquistPlot();
    Plot* CreateNicholsPlot();
    Plot* CreateHistogram();
    Plot* CreateD3DPlot();
    Plot* AddPlot(Plot* plot);
    // The n-th plot of kind 0 (2-D graph) or 1 (3-D), or null.
    Plot* GetNthGraphPlot(int n) const;
    Plot* GetNthD3DPlot(int n) const;
    Plot* GetPlot(int i) const { return i >= 0 && i < GetPlotCount() ? plots[i] : nullptr; }
    bool Owns(const Plot* plot) const;
    void CollectPlotWindows(std::vector<platform::HWND>& windows) const;
    void UpdateTitles(const std::string& newName, const std::string& oldName);

    // A plot that fails to draw is logged and skipped; the recorded runs stay.
    // 0 when a plot failed.
    int Redraw();
    int DrawLastPoints(int n);
    int ReplayPoint(int run, int sample);

    // The plot count line and every stored plot's block; a trailing text
    // (a kept 3-D plot) counts as one more plot.
    virtual int WritePlots(std::ostream& out, double version, const std::string& trailing);
    // 0 when a block is not what its kind holds (a key line without its
    // value or with more, a count or a coordinate line of another form):
    // the plots read so far in this call are removed, and ReadRefused says
    // why, with the line.
    virtual int ReadPlots(std::istream& in, double version);
    // The names the blocks of the next reads may bind (the model's
    // variables); a block that names another is refused with its line.
    // Without a check (the default) every name is taken.
    void SetNameCheck(std::function<bool(const std::string&)> check) { nameCheck = std::move(check); }
    const std::string& ReadRefused() const { return readRefused; }
    void DescribePlots(std::vector<std::string>& lines);
    // 0 when the plot is not in the list.
    int RemovePlot(Plot* plot);
    void DeleteAllPlots();
    int GetPlotCount() const { return static_cast<int>(plots.size()); }
    int CollectUsedFiles(std::vector<std::string>& files);
    void SetVersionNumber(double version) { formatVersion = version; }
    double GetVersionNumber() const { return formatVersion; }

    // Run events.
    // 0 when the point could not be recorded (VariableDataList::RecordLive).
    int RecordValues();
    // A new run for every recorded variable and plot, with room for
    // `points` output points where that pays (VariableDataList::SizeNewRuns).
    // stopAsked, when given, is asked at the first variable and every
    // VariableDataList::kEntriesPerStopLook-th of each pass: a true answer
    // takes back the new runs made so far, leaving every variable's runs as
    // they were, and returns false.
    bool CreateNewRun(int points = 0, const std::function<bool()>& stopAsked = nullptr);
    void ClearLastRun();
    void ClearPreviousRuns();
    void ClearAllRuns();
    void HalveCurrentRun();
    int ResampleRecordedData(int n, const std::vector<double>& positions, int asNewRun);
    void SwapRuns(int i, int j);

    VariableDataList& GetVariableDataList() { return variables; }

    // Told of every plot just before it is deleted, and with null when the
    // manager itself goes, so that whoever keeps plot pointers (a linear
    // sub-system) lets go in time. Keyed by the listener's owner.
    using PlotRemovalListener = std::function<void(const Plot*)>;
    void AddPlotRemovalListener(const void* owner, PlotRemovalListener listener);
    void RemovePlotRemovalListeners(const void* owner);

private:
    void TellRemoval(const Plot* plot);

    std::vector<Plot*> plots;  // owned
    std::vector<std::pair<const void*, PlotRemovalListener>> removalListeners;
    VariableDataList variables;
    double formatVersion = 3.2;
    std::string readRefused;
    std::function<bool(const std::string&)> nameCheck;
};

extern HandleTable<PlotManager> PlotManagerTable;
PlotManager* PlotManagerFromIndex(int plotManager);

// The plot-manager exports.
KVX_SIMULATOR_API int CreatePlotManager(void);
KVX_SIMULATOR_API void ClearPlotManager(int plotManager);
KVX_SIMULATOR_API PlotManager* GetPlotManager(int plotManager);
KVX_SIMULATOR_API VariableDataList* GetPlotManagerVariableDataList(int plotManager);
KVX_SIMULATOR_API VariableData* PlotManagerAcquireVariableData(int plotManager, const char* name, double* live);
KVX_SIMULATOR_API void PlotManagerReleaseVariableData(int plotManager, const char* name);
KVX_SIMULATOR_API void PlotManagerRecordValues(int plotManager);
KVX_SIMULATOR_API void PlotManagerCreateNewRun(int plotManager);
KVX_SIMULATOR_API int PlotManagerDrawLastPoints(int plotManager, int n);
KVX_SIMULATOR_API void PlotManagerAutoScale(int plotManager);
KVX_SIMULATOR_API int PlotManagerDistributeCurves(int plotManager);
KVX_SIMULATOR_API int PlotManagerRedraw(int plotManager);
KVX_SIMULATOR_API void PlotManagerHalveCurrentRun(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearLastRun(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearPreviousRuns(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearAllRuns(int plotManager);

// The recorded-variable names of the section (count, then one quoted name a
// line), as the model writes them before the plots.
void WriteRecordedVariableNames(std::ostream& out, const VariableDataList& list);
