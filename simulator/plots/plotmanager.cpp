#include "simulator/plots/plotmanager.h"

#include <algorithm>

HandleTable<PlotManager> PlotManagerTable;

PlotManager* PlotManagerFromIndex(int plotManager) { return PlotManagerTable.Get(plotManager); }

PlotManager::PlotManager() = default;

PlotManager::~PlotManager()
{
    DeleteAllPlots();
    variables.DeleteAll();
}

void PlotManager::AutoScale()
{
    for (Plot* p : plots) p->AutoScale();
}

int PlotManager::DistributeCurves()
{
    int all = 1;
    for (Plot* p : plots)
        if (!p->DistributeCurves()) all = 0;
    return all;
}

void PlotManager::Redraw()
{
    try {
        for (Plot* p : plots) p->Redraw();
    } catch (...) {
        ClearAllRuns();
    }
}

void PlotManager::DrawLastPoints(int n)
{
    try {
        for (Plot* p : plots) p->DrawLastPoints(n);
    } catch (...) {
        ClearAllRuns();
    }
}

int PlotManager::RemovePlot(Plot* plot)
{
    auto it = std::find(plots.begin(), plots.end(), plot);
    if (it == plots.end()) return 0;
    delete *it;
    plots.erase(it);
    return 1;
}

void PlotManager::DeleteAllPlots()
{
    while (!plots.empty()) {
        delete plots.back();
        plots.pop_back();
    }
}

int PlotManager::CollectUsedFiles(std::vector<std::string>& files)
{
    for (Plot* p : plots) p->CollectUsedFiles(files);
    return 1;
}

void PlotManager::RecordValues()
{
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->RecordLive();
}

void PlotManager::CreateNewRun()
{
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->NewRun();
    for (Plot* p : plots) p->NewRun();
}

void PlotManager::ClearLastRun()
{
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
    for (int i = 0; i < variables.GetSize(); ++i) variables.GetAt(i)->HalveCurrentRun();
}

int PlotManager::ResampleRecordedData(int n, const std::vector<double>& positions, int asNewRun)
{
    for (int i = 0; i < variables.GetSize(); ++i)
        if (!variables.GetAt(i)->AddResampled(n, positions, asNewRun)) return 0;
    return 1;
}

void PlotManager::SwapRuns(int i, int j)
{
    for (int k = 0; k < variables.GetSize(); ++k) variables.GetAt(k)->SwapRuns(i, j);
}

// ---- Exports ----

KVX_SIMULATOR_API int CreatePlotManager()
{
    auto* manager = new PlotManager;
    const int handle = PlotManagerTable.Add(manager);
    if (handle < 0) delete manager;
    return handle;
}

KVX_SIMULATOR_API void ClearPlotManager(int plotManager) { delete PlotManagerTable.Release(plotManager); }

KVX_SIMULATOR_API PlotManager* GetPlotManager(int plotManager) { return PlotManagerFromIndex(plotManager); }

KVX_SIMULATOR_API VariableDataList* GetPlotManagerVariableDataList(int plotManager)
{
    PlotManager* m = PlotManagerFromIndex(plotManager);
    return m ? &m->GetVariableDataList() : nullptr;
}

KVX_SIMULATOR_API VariableData* PlotManagerAcquireVariableData(int plotManager, const char* name, double* live)
{
    PlotManager* m = PlotManagerFromIndex(plotManager);
    return m && name ? m->GetVariableDataList().Acquire(name, live) : nullptr;
}

KVX_SIMULATOR_API void PlotManagerReleaseVariableData(int plotManager, const char* name)
{
    if (PlotManager* m = PlotManagerFromIndex(plotManager)) m->GetVariableDataList().Release(name);
}

#define KVX_PM_ACTION(exportName, call)                                     \
    KVX_SIMULATOR_API void exportName(int plotManager)                      \
    {                                                                       \
        if (PlotManager* m = PlotManagerFromIndex(plotManager)) m->call;    \
    }

KVX_PM_ACTION(PlotManagerRecordValues, RecordValues())
KVX_PM_ACTION(PlotManagerCreateNewRun, CreateNewRun())
KVX_PM_ACTION(PlotManagerAutoScale, AutoScale())
KVX_PM_ACTION(PlotManagerRedraw, Redraw())
KVX_PM_ACTION(PlotManagerHalveCurrentRun, HalveCurrentRun())
KVX_PM_ACTION(PlotManagerClearLastRun, ClearLastRun())
KVX_PM_ACTION(PlotManagerClearPreviousRuns, ClearPreviousRuns())
KVX_PM_ACTION(PlotManagerClearAllRuns, ClearAllRuns())
#undef KVX_PM_ACTION

KVX_SIMULATOR_API void PlotManagerDrawLastPoints(int plotManager, int n)
{
    if (PlotManager* m = PlotManagerFromIndex(plotManager)) m->DrawLastPoints(n);
}

KVX_SIMULATOR_API int PlotManagerDistributeCurves(int plotManager)
{
    PlotManager* m = PlotManagerFromIndex(plotManager);
    return m ? m->DistributeCurves() : 0;
}
