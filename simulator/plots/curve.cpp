#include "simulator/plots/curve.h"

#include <cstdio>
#include <sstream>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/plottext.h"
#include "simulator/plots/variabledata.h"

const draw::COLORREF kCurveColors[18] = {
    0x00FF0000, 0x00FF00FF, 0x000000FF, 0x0000FF00, 0x00000000, 0x009933FF, 0x00FFCC00, 0x000066FF, 0x00336600,
    0x00FFCCCC, 0x00CC99FF, 0x006600FF, 0x00FFFF99, 0x00CC0099, 0x00336699, 0x0066CC33, 0x00663399, 0x006699FF,
};

namespace {

constexpr int kTickCodes[12] = {0, 1, 8, 2, 9, 3, 6, 7, 4, 10, 11, 5};

void ReplaceData(CurveData*& slot, CurveData* fresh)
{
    delete slot;
    slot = fresh;
}

}  // namespace

int TickStyleToCode(int style) { return style >= 0 && style < 12 ? kTickCodes[style] : 5; }

int TickStyleFromCode(int code)
{
    for (int style = 0; style < 12; ++style)
        if (kTickCodes[style] == code) return style;
    return Curve::kNoTick;
}

Curve::Curve(int id) : id(id) { ReadDefaults(); }

Curve::~Curve()
{
    DeleteXData();
    DeleteYData();
    DeleteZData();
}

void Curve::ReadDefaults() { lineThickness = platform::GetProfileInt("GraphPlot", "CurveLineThickness", lineThickness); }

void Curve::SetTickDistance(int d) { tickDistance = d <= 0 ? 1 : (d >= 1024 ? 1024 : d); }

draw::Pen Curve::LinePen() const
{
    const int style = lineStyle >= 0 && lineStyle <= 5 ? lineStyle : 0;
    return draw::Pen{style, style == 0 ? lineThickness : 1, lineColor};
}

draw::Pen Curve::OldRunsPen() const
{
    draw::Pen pen = LinePen();
    pen.color = draw::RGB(draw::GetRValue(lineColor) / 2, draw::GetGValue(lineColor) / 2, draw::GetBValue(lineColor) / 2);
    return pen;
}

// The new reference is taken before the old one goes, so rebinding the same
// variable keeps its recorded data.
static CurveData* Bind(CurveData*& slot, VariableDataList& list, const std::string& name, double* live)
{
    VariableData* data = list.Acquire(name.c_str(), live);
    ReplaceData(slot, new CurveData(&list, data));
    return slot;
}

CurveData* Curve::SetXVariable(VariableDataList& list, const std::string& name, double* live)
{
    return Bind(xData, list, name, live);
}

CurveData* Curve::SetYVariable(VariableDataList& list, const std::string& name, double* live)
{
    return Bind(yData, list, name, live);
}

CurveData* Curve::SetZVariable(VariableDataList& list, const std::string& name, double* live)
{
    return Bind(zData, list, name, live);
}

void Curve::DeleteXData() { ReplaceData(xData, nullptr); }
void Curve::DeleteYData() { ReplaceData(yData, nullptr); }
void Curve::DeleteZData() { ReplaceData(zData, nullptr); }

void Curve::SetXAxis(Axis* axis)
{
    if (xData) xData->SetAxis(axis);
}
void Curve::SetYAxis(Axis* axis)
{
    if (yData) yData->SetAxis(axis);
}
void Curve::SetZAxis(Axis* axis)
{
    if (zData) zData->SetAxis(axis);
}
Axis* Curve::GetXAxis() const { return xData ? xData->GetAxis() : nullptr; }
Axis* Curve::GetYAxis() const { return yData ? yData->GetAxis() : nullptr; }
Axis* Curve::GetZAxis() const { return zData ? zData->GetAxis() : nullptr; }

void Curve::AutoScaleAxes(Axis* sharedY)
{
    if (!IsVisible()) return;
    if (xData) xData->AutoScaleAxis(nullptr);
    if (yData) yData->AutoScaleAxis(sharedY);
    if (zData) zData->AutoScaleAxis(nullptr);
}

void Curve::AppendValuesText(std::vector<std::string>& lines) const
{
    if (!xData || !yData) return;
    Axis* x = GetXAxis();
    Axis* y = GetYAxis();
    lines.push_back("Curve :\t" + (y ? y->GetLabel() : std::string()));
    lines.push_back("X-Axis:");
    std::string name;
    xData->GetVariableName(name);
    if (x) name += "\t" + FormatDouble13(x->GetMinimum()) + "\t" + FormatDouble13(x->GetMaximum());
    lines.push_back(name);
    lines.push_back("Y-Axes:");
    name.clear();
    yData->GetVariableName(name);
    if (y) name += "\t" + FormatDouble13(y->GetMinimum()) + "\t" + FormatDouble13(y->GetMaximum());
    lines.push_back(name);
}

void Curve::Write(PlotTextWriter& out, double version) const
{
    out.Color("LineColor", lineColor);
    out.Int("LineStyle", lineStyle >= 0 && lineStyle <= 5 ? lineStyle : 0);
    out.Color("TickColor", tickColor);
    std::string tick = "TickStyle\t" + std::to_string(TickStyleToCode(tickStyle));
    if (version > 3.1 + 1e-9) tick += "\t" + std::to_string(tickDistance);
    out.Line(tick);
    out.Int("LineThickness", lineThickness);
    out.Int("LineOrder", lineOrder);
    out.Int("ShowYValues", showYValues);
    if (version >= 3.1 - 1e-9) {
        if (xData) out.Int("ShowXUnit", xData->showUnit);
        if (yData) out.Int("ShowYUnit", yData->showUnit);
        if (zData) out.Int("ShowZUnit", zData->showUnit);
    }
    const CurveData* coordinates[3] = {xData, yData, zData};
    for (const CurveData* data : coordinates) {
        std::string name;
        if (data && data->GetVariableName(name))
            out.Line("TRUE\t\"" + name + "\"");
        else
            out.Line("FALSE");
    }
}

bool Curve::ReadKeyLine(const std::string& line)
{
    std::istringstream words(line);
    std::string key, first, second;
    words >> key >> first >> second;
    long long value = 0;
    if (!ParseInt(first, value)) return false;
    const int v = static_cast<int>(value);
    if (key == "LineColor")
        lineColor = static_cast<draw::COLORREF>(value);
    else if (key == "LineStyle")
        lineStyle = (v >= 1 && v <= 5) ? v : 0;
    else if (key == "TickColor")
        tickColor = static_cast<draw::COLORREF>(value);
    else if (key == "TickStyle") {
        tickStyle = TickStyleFromCode(v);
        long long distance = 0;
        if (ParseInt(second, distance)) tickDistance = static_cast<int>(distance);
    } else if (key == "LineThickness")
        lineThickness = v;
    else if (key == "LineOrder")
        lineOrder = v;
    else if (key == "ShowYValues")
        showYValues = v;
    else if (key == "ShowXUnit")
        showXUnit = v;
    else if (key == "ShowYUnit")
        showYUnit = v;
    else if (key == "ShowZUnit")
        showZUnit = v;
    else if (key == "PixelThreshold")
        tickDistance = v;
    else
        return false;
    return true;
}

namespace {

// A name line's variable name: between double quotes, else the text after
// "TRUE" without leading blanks and tabs.
std::string NameOfLine(const std::string& line)
{
    std::string name;
    if (BetweenQuotes(line, name)) return name;
    if (line.size() <= 4) return std::string();
    const auto start = line.find_first_not_of(" \t", 4);
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::string TrimLeft(const std::string& s)
{
    const auto start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

void Curve::Read(VariableDataList& list, PlotTextReader& in)
{
    std::string line = in.RestOfLine(2048);
    if (TrimLeft(line).empty()) line = in.RestOfLine(2048);
    showXUnit = showYUnit = showZUnit = 1;
    tickDistance = 10;
    while (ReadKeyLine(line)) line = in.RestOfLine(2048);

    line = TrimLeft(line);
    if (line.compare(0, 4, "TRUE") == 0) SetXVariable(list, NameOfLine(line), nullptr);
    for (int coordinate = 1; coordinate <= 2; ++coordinate) {
        if (in.Word() != "TRUE") continue;
        const std::string name = NameOfLine("TRUE" + in.RestOfLine(2048));
        if (coordinate == 1)
            SetYVariable(list, name, nullptr);
        else
            SetZVariable(list, name, nullptr);
    }
    if (xData) xData->showUnit = showXUnit;
    if (yData) yData->showUnit = showYUnit;
    if (zData) zData->showUnit = showZUnit;
}
