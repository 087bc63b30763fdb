#pragma once
// PlotManager: the plots of one model and the recorded variables they show.
// It passes run events (new run, clear runs, record one output point) to the
// recorded variables and to the plots.
//
// The plot kinds are not part of this library yet: a manager holds no plots,
// so its drawing operations have nothing to draw.

#include <string>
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

    void Redraw();
    void DrawLastPoints(int n);
    // 0 when the plot is not in the list.
    int RemovePlot(Plot* plot);
    void DeleteAllPlots();
    int GetPlotCount() const { return static_cast<int>(plots.size()); }
    int CollectUsedFiles(std::vector<std::string>& files);
    void SetVersionNumber(double version) { formatVersion = version; }
    double GetVersionNumber() const { return formatVersion; }

    // Run events.
    void RecordValues();
    void CreateNewRun();
    void ClearLastRun();
    void ClearPreviousRuns();
    void ClearAllRuns();
    void HalveCurrentRun();
    int ResampleRecordedData(int n, const std::vector<double>& positions, int asNewRun);
    void SwapRuns(int i, int j);

    VariableDataList& GetVariableDataList() { return variables; }

private:
    std::vector<Plot*> plots;  // owned
    VariableDataList variables;
    double formatVersion = 3.2;
};

extern HandleTable<PlotManager> PlotManagerTable;
PlotManager* PlotManagerFromIndex(int plotManager);

// The plot-manager exports.
KVX_SIMULATOR_API int CreatePlotManager();
KVX_SIMULATOR_API void ClearPlotManager(int plotManager);
KVX_SIMULATOR_API PlotManager* GetPlotManager(int plotManager);
KVX_SIMULATOR_API VariableDataList* GetPlotManagerVariableDataList(int plotManager);
KVX_SIMULATOR_API VariableData* PlotManagerAcquireVariableData(int plotManager, const char* name, double* live);
KVX_SIMULATOR_API void PlotManagerReleaseVariableData(int plotManager, const char* name);
KVX_SIMULATOR_API void PlotManagerRecordValues(int plotManager);
KVX_SIMULATOR_API void PlotManagerCreateNewRun(int plotManager);
KVX_SIMULATOR_API void PlotManagerDrawLastPoints(int plotManager, int n);
KVX_SIMULATOR_API void PlotManagerAutoScale(int plotManager);
KVX_SIMULATOR_API int PlotManagerDistributeCurves(int plotManager);
KVX_SIMULATOR_API void PlotManagerRedraw(int plotManager);
KVX_SIMULATOR_API void PlotManagerHalveCurrentRun(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearLastRun(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearPreviousRuns(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearAllRuns(int plotManager);
