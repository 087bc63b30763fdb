#include "simulator/plots/graphplot.h"

#include <algorithm>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotmanager.h"

namespace {

constexpr std::int32_t kMaxFontHeight = 500;
// Measuring passes of a layout after the first, in the area the one before
// found; two settle every case seen, the third is to spare.
constexpr int kLayoutPasses = 3;

}  // namespace

void NormalRect::Assign(int l, int t, int r, int b)
{
    left = l, top = t, right = r, bottom = b;
    if (left > right) right = left + 1;
    if (top > bottom) bottom = top + 1;
}

GraphPlot::GraphPlot(PlotManager* owner) : Plot(owner) { Construct(); }

GraphPlot::GraphPlot(PlotManager* owner, const draw::Rect& r) : Plot(owner, r) { Construct(); }

void GraphPlot::Construct()
{
    kind = kGraph;
    title.clear();
    grid = std::make_unique<Grid>();
    plotAreaColor = draw::GetSysColor(draw::COLOR_WINDOW);
    GraphPlot::ReadDefaults();
    CreateDefaultAxes();
}

GraphPlot::~GraphPlot()
{
    while (!curves.empty()) {
        delete curves.back();
        curves.pop_back();
    }
    for (auto* list : {&xAxes, &yAxes, &zAxes})
        for (Axis* a : *list) delete a;
}

Axis* GraphPlot::NewAxis(const std::string& label, const char* linearKey)
{
    auto* axis = new Axis(label);
    axis->linear = platform::GetProfileInt("GraphPlot", linearKey, 1);
    return axis;
}

void GraphPlot::CreateDefaultAxes()
{
    if (xAxes.empty()) xAxes.push_back(NewAxis("X", "XLinear"));
    if (yAxes.empty()) yAxes.push_back(NewAxis("Y", "YLinear"));
}

void GraphPlot::DeleteUnusedAxes(std::vector<Axis*>& axes)
{
    for (auto it = axes.begin(); it != axes.end();) {
        if ((*it)->useCount <= 1) {
            delete *it;
            it = axes.erase(it);
        } else {
            ++it;
        }
    }
}

void GraphPlot::SetBounds(int left, int top, int right, int bottom) { SetRect(draw::Rect{left, top, right, bottom}); }

void GraphPlot::ResetPlotArea()
{
    plotArea = draw::Rect{rect.left + 20, rect.top + 20, rect.right - 20, rect.bottom - 20};
    if (plotArea.right <= plotArea.left) plotArea.right = plotArea.left + 1;
    if (plotArea.bottom <= plotArea.top) plotArea.bottom = plotArea.top + 1;
}

void GraphPlot::SetRect(const draw::Rect& r)
{
    if (r == rect) return;
    rect = r;
    ResetPlotArea();
}

bool GraphPlot::IsInPlotArea(draw::Point p) const
{
    return p.x >= plotArea.left - 1 && p.x <= plotArea.right + 1 && p.y >= plotArea.top - 1 &&
           p.y <= plotArea.bottom + 1;
}

void GraphPlot::ComputeLayout(draw::DeviceContext& target, const draw::DeviceContext* reference, draw::Rect& out)
{
    drawTexts = 0;
    draw::Rect area = rect;
    // The plot area keeps a third of the plot's width and height: where the
    // texts around it leave less (at 120 x 90 separate axes and a late run
    // squeezed it to 6 pixels), they are left out one kind after another,
    // the title first and the X values last, and then an axis's error
    // message is shortened to "Error" and at last left out (the halves of a
    // small Bode plot kept theirs in areas 10 pixels high), until it does.
    const int leastWidth = (rect.right - rect.left) / 3, leastHeight = (rect.bottom - rect.top) / 3;
    const int order[] = {0,           kShedTitle,   kShedXTitle, kShedMoreColumns, kShedYValues, kShedWiderLegend,
                         kShedXValues, kShortErrors, kShedErrors};
    int shed = 0;
    for (const int next : order) {
        shed |= next;
        shedTexts = shed;
        plotArea = rect;
        area = rect;
        Layout(area, target, reference);
        // Texts placed at a share of the area (an X value at a tick inside
        // its axis, a Y value below its axis's top) stand elsewhere in the
        // area found than in the whole rectangle they were measured in:
        // measured again in the area found until it stays (the first time
        // value of a run from 999995.5 ran into the lowest Y value, its
        // reach measured 4 pixels short).
        // Where it swings between two areas (a value that shows in the
        // narrower one only), it takes what both leave free, so that the
        // texts of either keep clear of it.
        bool settled = false;
        draw::Rect previous = area;
        for (int pass = 0; pass < kLayoutPasses && !settled; ++pass) {
            plotArea = area;
            draw::Rect next = area;
            Layout(next, target, reference);
            settled = next == area;
            previous = area;
            area = next;
        }
        if (!settled)
            area = draw::Rect{std::max(area.left, previous.left), std::max(area.top, previous.top),
                              std::min(area.right, previous.right), std::min(area.bottom, previous.bottom)};
        if (!textsOverflow && area.right - area.left >= leastWidth && area.bottom - area.top >= leastHeight) break;
    }
    drawTexts = 1;
    plotArea = area;
    out = area;
}

void GraphPlot::SetBackgroundColor(draw::COLORREF c)
{
    Plot::SetBackgroundColor(c);
    grid->SetFrameColors(ShownBackground());
}

void GraphPlot::SetPlotBackgroundColor(draw::COLORREF c)
{
    plotAreaColor = c;
    const int sum = draw::GetRValue(c) + draw::GetGValue(c) + draw::GetBValue(c);
    grid->SetLineColor(sum < 384 ? 0xFFFFFF : 0);
}

void GraphPlot::CreateFont(int which, const draw::LOGFONT& asked)
{
    // Heights from files and the profile are bounded to sizes a plot can use.
    draw::LOGFONT description = asked;
    description.lfHeight = std::clamp(description.lfHeight, -kMaxFontHeight, kMaxFontHeight);
    draw::HGDIOBJ font = draw::CreateFontIndirect(description);
    if (!font) {
        draw::LOGFONT retry = description;
        draw::SetFaceName(retry, "");
        font = draw::CreateFontIndirect(retry);
    }
    fonts[which] = font;
    if (font) draw::GetObject(font, fontDescriptions[which]);
}

void GraphPlot::SetTitleFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    CreateFont(kTitleFont, font);
    titleColor = color;
}

void GraphPlot::SetValuesFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    CreateFont(kValuesFont, font);
    valuesColor = color;
}

void GraphPlot::SetLabelFont(const draw::LOGFONT& font, draw::COLORREF color)
{
    CreateFont(kLabelFont, font);
    labelColor = color;
    draw::LOGFONT vertical = fontDescriptions[kLabelFont];
    vertical.lfEscapement = vertical.lfOrientation = 900;
    CreateFont(kVerticalLabelFont, vertical);
}

void GraphPlot::DeleteFonts()
{
    for (auto& f : fonts) f.reset();
}

void GraphPlot::SetUse3DLook(int flag) { grid->SetUse3DLook(flag); }
int GraphPlot::GetUse3DLook() const { return grid->GetUse3DLook(); }

void GraphPlot::SetXLinear(int flag)
{
    for (Axis* a : xAxes) a->linear = flag;
}
void GraphPlot::SetYLinear(int flag)
{
    for (Axis* a : yAxes) a->linear = flag;
}
void GraphPlot::SetZLinear(int flag)
{
    for (Axis* a : zAxes) a->linear = flag;
}
int GraphPlot::GetXLinear() const { return xAxes.empty() ? 1 : xAxes[0]->linear; }
int GraphPlot::GetYLinear() const { return yAxes.empty() ? 1 : yAxes[0]->linear; }
int GraphPlot::GetZLinear() const { return zAxes.empty() ? 1 : zAxes[0]->linear; }

// ---- Curves ----

int GraphPlot::AddCurve()
{
    if (curves.size() == 1 && !curves[0]->GetYData()) return 0;
    auto* curve = new Curve(nextCurveId);
    curve->SetLineColor(kCurveColors[nextCurveId % 18]);
    curve->SetTickColor(kCurveColors[nextCurveId % 18]);
    ++nextCurveId;
    curves.push_back(curve);
    Curve* first = curves.front();
    if (!xAxes.empty() && first->GetXData() && owner) {
        std::string name;
        if (!first->GetXData()->GetVariableName(name)) return -1;
        curve->SetXVariable(owner->GetVariableDataList(), name, nullptr);
        curve->SetXAxis(xAxes[0]);
    }
    return curve->GetId();
}

Curve* GraphPlot::GetCurve(int id) const
{
    for (Curve* c : curves)
        if (c && c->GetId() == id) return c;
    return nullptr;
}

Curve* GraphPlot::GetCurveAt(int position) const
{
    return position >= 0 && position < static_cast<int>(curves.size()) ? curves[position] : nullptr;
}

int GraphPlot::IndexOfCurve(int id) const
{
    if (id == -1) return -1;
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i] && curves[i]->GetId() == id) return static_cast<int>(i);
    return -1;
}

Curve* GraphPlot::GetFirstCurve() const
{
    for (Curve* c : curves)
        if (c) return c;
    return nullptr;
}

int GraphPlot::GetFirstCurveIndex() const
{
    for (std::size_t i = 0; i < curves.size(); ++i)
        if (curves[i]) return static_cast<int>(i);
    return -1;
}

int GraphPlot::FindCurveByVariable(const std::string& name) const
{
    for (std::size_t i = 0; i < curves.size(); ++i) {
        std::string shown;
        if (curves[i]->GetYData() && curves[i]->GetYData()->GetVariableName(shown) && shown == name)
            return static_cast<int>(i);
    }
    return -1;
}

Axis* GraphPlot::GetCurveXAxis(int id) const
{
    Curve* c = GetCurve(id);
    return c ? c->GetXAxis() : nullptr;
}

Axis* GraphPlot::GetCurveYAxis(int id) const
{
    Curve* c = GetCurve(id);
    return c ? c->GetYAxis() : nullptr;
}

Axis* GraphPlot::SharedYAxis() const
{
    if (!sharedY) return nullptr;
    Curve* first = GetFirstCurve();
    return first ? first->GetYAxis() : nullptr;
}

void GraphPlot::DeleteCurve(Curve* curve)
{
    auto it = std::find(curves.begin(), curves.end(), curve);
    if (it == curves.end()) return;
    curves.erase(it);
    delete curve;
    DeleteUnusedAxes(yAxes);
    DeleteUnusedAxes(zAxes);
}

void GraphPlot::DeleteCurveById(int id)
{
    if (Curve* c = GetCurve(id)) DeleteCurve(c);
}

int GraphPlot::MoveCurveUp(int id)
{
    const int at = IndexOfCurve(id);
    if (at < 0) return static_cast<int>(curves.size());
    if (at > 0) std::swap(curves[at], curves[at - 1]);
    return at;
}

int GraphPlot::MoveCurveDown(int id)
{
    const int at = IndexOfCurve(id);
    if (at < 0) return static_cast<int>(curves.size());
    if (at + 1 < static_cast<int>(curves.size())) std::swap(curves[at], curves[at + 1]);
    return at;
}

namespace {

// Holds one extra reference on a variable the list already has, so that
// unbinding every curve cannot delete its recorded data.
class TemporaryReference {
public:
    TemporaryReference(VariableDataList& list, const std::string& name) : list(list), name(name)
    {
        if (VariableData* d = list.Find(name.c_str())) {
            ++d->referenceCount;
            held = true;
        }
    }
    ~TemporaryReference()
    {
        if (held) list.Release(name.c_str());
    }

private:
    VariableDataList& list;
    std::string name;
    bool held = false;
};

}  // namespace

void GraphPlot::SetXVariable(int id, const std::string& name, double* live)
{
    if (!GetCurve(id) || !owner) return;
    VariableDataList& list = owner->GetVariableDataList();
    TemporaryReference keep(list, name);
    for (Curve* c : curves) c->DeleteXData();
    DeleteUnusedAxes(xAxes);
    for (Curve* c : curves) c->SetXVariable(list, name, live);
    if (xAxes.empty())
        xAxes.push_back(NewAxis(name, "XLinear"));
    else
        xAxes[0]->SetLabel(name);
    for (Curve* c : curves) c->SetXAxis(xAxes[0]);
}

// Binds one coordinate of a curve to a variable on a new axis of its own.
void GraphPlot::BindOwnAxis(int id, const std::string& name, double* live, bool z)
{
    Curve* curve = GetCurve(id);
    if (!curve || !owner) return;
    VariableDataList& list = owner->GetVariableDataList();
    TemporaryReference keep(list, name);
    std::vector<Axis*>& axes = z ? zAxes : yAxes;
    if (z)
        curve->DeleteZData();
    else
        curve->DeleteYData();
    DeleteUnusedAxes(axes);
    if (z)
        curve->SetZVariable(list, name, live);
    else
        curve->SetYVariable(list, name, live);
    axes.push_back(NewAxis(name, z ? "ZLinear" : "YLinear"));
    if (z)
        curve->SetZAxis(axes.back());
    else
        curve->SetYAxis(axes.back());
}

void GraphPlot::SetYVariable(int id, const std::string& name, double* live) { BindOwnAxis(id, name, live, false); }

void GraphPlot::SetZVariable(int id, const std::string& name, double* live) { BindOwnAxis(id, name, live, true); }

namespace {

// Every curve's coordinate lets go of the axis (when bound to it).
template <class Data>
void ReleaseFromCurves(const std::vector<Curve*>& curves, Axis* axis, Data data)
{
    for (Curve* c : curves)
        if (CurveData* d = (c->*data)()) d->ReleaseAxis(axis);
}

}  // namespace

void GraphPlot::SetXAxis(Axis* axis)
{
    ReleaseFromCurves(curves, axis, &Curve::GetXData);
    DeleteUnusedAxes(xAxes);
}

void GraphPlot::SetYAxis(Axis* axis)
{
    ReleaseFromCurves(curves, axis, &Curve::GetYData);
    DeleteUnusedAxes(yAxes);
}

void GraphPlot::SetZAxis(Axis* axis)
{
    ReleaseFromCurves(curves, axis, &Curve::GetZData);
    DeleteUnusedAxes(zAxes);
}

NormalRect* GraphPlot::CreateDragRect()
{
    dragRect = std::make_unique<NormalRect>();
    return dragRect.get();
}

void GraphPlot::DeleteDragRect() { dragRect.reset(); }


