/*
 * Drives a 3D scene from recorded results through the calls a plot receives. Bind asks the scene
 * for its values and animated objects and ties the variables among those values to the manager's
 * data list; after that a run or a replay moves samples into the values, lets the objects apply
 * them and paints. Both lists hold plain pointers into the scene's tree, so they have to be
 * emptied or collected again whenever that tree is replaced.
 */
#include "simulator/scene3d/d3dplot.h"

#include <sstream>

#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottext.h"
#include "simulator/scene3d/d3dcamera.h"

D3DPlot::D3DPlot(PlotManager* o) : Plot(o), scene(std::make_unique<D3DScene>())
{
    rect = {0, 0, 200, 100};
    kind = k3D;
    useWindowsColors = 0;
}

D3DPlot::D3DPlot(PlotManager* o, const draw::Rect& r) : Plot(o, r), scene(std::make_unique<D3DScene>())
{
    kind = k3D;
}

D3DPlot::~D3DPlot()
{
    // The lists point into the scene, so they are emptied before the scene deletes what they point
    // to.
    values.clear();
    objects.clear();
    scene.reset();
}

void D3DPlot::SetRect(const draw::Rect& r)
{
    Plot::SetRect(r);
    scene->SetRect(r);
}

void D3DPlot::SetWindowHandle(platform::HWND w)
{
    Plot::SetWindowHandle(w);
    scene->SetWindow(w);
}

void D3DPlot::Redraw()
{
    if (window) Paint();
}

int D3DPlot::Paint() { return scene->Paint(); }

void D3DPlot::Bind()
{
    values.clear();
    objects.clear();
    scene->CollectVariables(values, objects);
    VariableDataList* list = owner ? &owner->GetVariableDataList() : nullptr;
    for (D3DValue* v : values)
        if (auto* variable = dynamic_cast<D3DVariable*>(v)) variable->Bind(list);
}

void D3DPlot::RebuildBindings()
{
    // The scene's objects exist before the first paint, so a plot that was
    // never shown is bound and written like any other.
    scene->EnsureScene();
    Bind();
    // Samples are taken for the whole list before the first object applies them, since one object
    // can depend on several values. Applying is forced here, unlike in UpdateValues, because the
    // bindings are new.
    for (D3DValue* v : values) v->TakeLastSample();
    for (D3DBasicObject* o : objects) o->ApplyValues(1);
}

void D3DPlot::UpdateValues()
{
    for (D3DValue* v : values) v->TakeLastSample();
    for (D3DBasicObject* o : objects) o->ApplyValues(0);
}

int D3DPlot::ReplayPoint(int run, int index)
{
    int any = 0;
    // The |= does not short-circuit: after a first success the remaining values must still take
    // their sample, or the objects would mix two points of the run.
    for (D3DValue* v : values) any |= v->TakeSample(run, index);
    for (D3DBasicObject* o : objects) o->ApplyValues(0);
    Paint();
    return any ? 1 : 0;
}

void D3DPlot::DrawLastPoints(int n, draw::DeviceContext&)
{
    // Catching up on n points advances the frames by n in one step, where DrawNewPoints advances
    // them by 1.
    scene->Move(float(n));
    UpdateValues();
    Paint();
}

void D3DPlot::DrawNewPoints(draw::DeviceContext&)
{
    scene->Move(1.0f);
    UpdateValues();
    Paint();
}

void D3DPlot::ReadDefaults()
{
    Plot::ReadDefaults();
    if (scene) scene->ReadTransitionTime();
}

void D3DPlot::WriteDefaults() { scene->WriteDefaults(); }

std::string D3DPlot::SceneText(int precision)
{
    std::ostringstream text;
    SceneryWriter out(text, precision, 3.3);
    if (!scene->WriteScenery(out)) return {};
    return text.str();
}

int D3DPlot::Write(PlotTextWriter& out, double)
{
    const std::string text = SceneText(13);
    // The scene is written to memory first, so a scene that fails leaves no half-written block in
    // the output.
    if (text.empty()) return 0;
    out.Line("D3DPlot");
    Plot::Write(out, 3.3);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out.Line(line);
    return out.Good() ? 1 : 0;
}

int D3DPlot::Read(PlotTextReader& in, double version)
{
    Plot::Read(in, version);
    SceneryReader reader(in.Stream(), 3.3);
    // The scene of an experiment is the system's own text.
    reader.strict = true;
    reader.knows = in.GetNameCheck();
    const int read = scene->ReadScenery(reader);
    if (!reader.Refused().empty()) in.TakeRefusal(reader.Refused());
    if (!read || !reader.Refused().empty()) {
        // The old scene's values and objects are gone with it.
        values.clear();
        objects.clear();
        return 0;
    }
    Bind();
    return 1;
}

void D3DPlot::UpdateDefaultTitle(const std::string& newPath, const std::string& oldPath)
{
    scene->SetDocumentPath(newPath);
    Plot::UpdateDefaultTitle(newPath, oldPath);
}

void D3DPlot::CollectUsedFiles(std::vector<std::string>& files) { scene->CollectFileNames(files); }

void D3DPlot::Activate(int active) { scene->HandleActivate(active); }

void D3DPlot::MoveScene(int dx, int dy, int mode, int rotate)
{
    scene->MoveScene(dx, dy, mode, rotate);
    Paint();
}

void D3DPlot::NextCamera()
{
    scene->NextCamera();
    Paint();
}
