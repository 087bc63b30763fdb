// One tab's settings of the axis page: loading from a curve and applying.
#include "simulator/plots/curvesettings.h"

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"

namespace {

// Any kind other than kX and kY selects the Z axis. The result can be null, so callers test it
// before use.
Axis* AxisOf(const Curve& c, int kind)
{
    return kind == CurveSettings::kX ? c.GetXAxis() : kind == CurveSettings::kY ? c.GetYAxis() : c.GetZAxis();
}

CurveData* DataOf(const Curve& c, int kind)
{
    return kind == CurveSettings::kX ? c.GetXData() : kind == CurveSettings::kY ? c.GetYData() : c.GetZData();
}

}  // namespace

// The profile's thickness is read before the curve is loaded, so it stays in force when the curve
// is null, has no such axis, or perCurve is not 1. Otherwise the curve's own thickness replaces
// it.
CurveSettings::CurveSettings(int axisKind, int perCurve, Curve* curve)
    : curve(curve), axisKind(axisKind), perCurve(perCurve)
{
    lineThickness = platform::GetProfileInt("GraphPlot", "CurveLineThickness", 1);
    LoadFromCurve();
}

void CurveSettings::LoadFromCurve()
{
    if (!curve) return;
    Axis* axis = AxisOf(*curve, axisKind);
    // Read ahead of the axis test, so a Y page takes this flag even from a curve that has no Y
    // axis.
    if (axisKind == kY && perCurve == 1) showValues = curve->showYValues;
    if (!axis) return;
    if (perCurve == 1) {
        lineColor = curve->GetLineColor();
        lineOrder = curve->lineOrder;
        lineThickness = curve->GetLineThickness();
        tickDistance = curve->GetTickDistance();
        tickColor = curve->GetTickColor();
        const int style = curve->GetLineStyle();
        // Styles outside 1 to 5 become 0: 3 stays 3, 7 turns into 0. ApplyToCurve repeats the test
        // because the field is public and may change in between.
        lineStyle = style >= 1 && style <= 5 ? style : 0;
        tickStyle = curve->GetTickStyle();
    }
    const int mode = axis->GetScaling();
    // An unknown mode leaves the field's earlier value, 1 on a newly constructed object.
    if (mode >= 0 && mode <= 3) scaling = mode;
    minimum = axis->GetMinimum();
    maximum = axis->GetMaximum();
    label = axis->GetLabel();
    if (CurveData* data = DataOf(*curve, axisKind)) {
        data->GetVariableName(variableName);
        showUnit = data->showUnit;
    }
}

void CurveSettings::SetVariable(GraphPlot& plot, int id, double* live) const
{
    if (axisKind == kX)
        plot.SetXVariable(id, variableName, live);
    else if (axisKind == kY)
        plot.SetYVariable(id, variableName, live);
    else
        plot.SetZVariable(id, variableName, live);
}

// Handles three cases in order: a new entry, a deletion, then an update of an existing curve. The
// first two return early, and both the new and the update path end in ApplyToCurve.
void CurveSettings::ApplyEntry(GraphPlot& plot, const std::string& timeName)
{
    if (isNew) {
        // An entry created and deleted before being applied has nothing in the plot to remove.
        if (deleted) return;
        Curve* c = nullptr;
        if (perCurve == 1)
            c = plot.GetCurve(plot.AddCurve());
        else
            c = plot.GetFirstCurve();
        if (!c) return;
        curve = c;
        SetVariable(plot, c->GetId(), value);
        ApplyToCurve(*c);
        return;
    }
    if (deleted && perCurve == 1) {
        if (curve) plot.DeleteCurve(curve);
        // Drops the pointer to the deleted curve; a repeated call then finds null and does
        // nothing.
        curve = nullptr;
        return;
    }
    Curve* c = perCurve == 1 ? curve : plot.GetFirstCurve();
    if (!c) return;
    // Without a live value the existing binding is kept, except for an X page with an empty name.
    if (value) {
        SetVariable(plot, c->GetId(), value);
    } else if (axisKind == kX && variableName.empty()) {
        // The model's own time variable, whatever it is called: a curve
        // bound to a name nothing records would never fill.
        plot.SetXVariable(c->GetId(), timeName, nullptr);
        // Set before ApplyToCurve, which copies both fields to the axis.
        scaling = 3;
        label = timeName;
    }
    ApplyToCurve(*c);
}

void CurveSettings::ApplyToCurve(Curve& c)
{
    if (perCurve == 1) {
        c.showYValues = showValues;
        c.SetLineColor(lineColor);
        c.lineOrder = lineOrder != 0 ? 1 : 0;
        c.SetLineThickness(lineThickness);
        c.SetTickDistance(tickDistance);
        c.SetTickColor(tickColor);
        c.SetLineStyle(lineStyle >= 1 && lineStyle <= 5 ? lineStyle : 0);
        // Styles 0 to 10 are the shapes DrawTick knows. Anything else, such as -1 or 12, is stored
        // as 11, which draws no tick.
        c.SetTickStyle(tickStyle >= 0 && tickStyle <= 10 ? tickStyle : 11);
    }
    if (Axis* axis = AxisOf(c, axisKind)) {
        if (scaling >= 0 && scaling <= 3) axis->SetScaling(scaling);
        axis->SetMinimum(minimum);
        axis->SetMaximum(maximum);
        axis->SetLabel(label);
    }
    if (CurveData* data = DataOf(c, axisKind)) data->showUnit = showUnit;
}
