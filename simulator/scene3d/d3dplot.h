#pragma once
// D3DPlot: the plot that shows a 3D scene animated by recorded results. It
// owns the scene, keeps the scene's values bound to recorded variables and
// the objects that depend on them, and moves samples into the scene during
// runs and replays.

#include <memory>

#include "simulator/plots/plot.h"
#include "simulator/scene3d/d3dscene.h"

class KVX_SIMULATOR_CLASS D3DPlot final : public Plot {
public:
    explicit D3DPlot(PlotManager* owner);
    D3DPlot(PlotManager* owner, const draw::Rect& rect);
    ~D3DPlot() override;

    void SetRect(const draw::Rect& r) override;
    void NewRun() override { RebuildBindings(); }
    void SetWindowHandle(platform::HWND w) override;
    void Redraw() override;
    int ReplayPoint(int run, int index) override;
    void DrawLastPoints(int n, draw::DeviceContext& dc) override;
    int DistributeCurves() override { return 1; }
    void DrawNewPoints(draw::DeviceContext& dc) override;
    void AutoScale() override { UpdateValues(); }
    void ReadDefaults() override;
    void WriteDefaults() override;
    int Write(PlotTextWriter& out, double version) override;
    int Read(PlotTextReader& in, double version) override;
    void Describe(std::vector<std::string>&) override {}
    void UpdateDefaultTitle(const std::string& newPath, const std::string& oldPath) override;
    void CollectUsedFiles(std::vector<std::string>& files) override;

    int Paint();
    // Collects, binds, samples and applies every bound value.
    void RebuildBindings();
    void UpdateValues();
    void Activate(int active);
    void MoveScene(int dx, int dy, int mode, int rotate);
    void NextCamera();
    D3DScene& GetScene() { return *scene; }
    const D3DValueList& Values() const { return values; }
    const D3DObjectList& AnimatedObjects() const { return objects; }
    // The block of the scene at the given precision (13 in experiments, 6 in
    // the text kept of a removed plot), without the plot's own lines.
    std::string SceneText(int precision);

private:
    void Bind();
    std::unique_ptr<D3DScene> scene;
    D3DValueList values;     // owned by the scene's objects
    D3DObjectList objects;   // owned by the scene's tree
};
