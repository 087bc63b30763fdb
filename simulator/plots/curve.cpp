/*
 * Keeps the look of one plotted curve and its bindings to up to three variables, and stores both
 * as lines of text. Binding a coordinate acquires the variable's recorded data from a
 * VariableDataList and wraps it in a CurveData that the curve owns and that also holds the axis.
 * Write puts out the key lines and then one line each for X, Y and Z. Read takes key lines until
 * one does not fit, and uses that line as the X coordinate. Unit switches are read before their
 * coordinates are bound, so the curve holds them until the end of Read.
 */
#include "simulator/plots/curve.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>
#include <vector>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/plotkeyvalues.h"
#include "simulator/plots/plottext.h"
#include "simulator/plots/variabledata.h"

// The red part is in the low byte, so 0x000000FF is pure red and the first entry is blue.
const draw::COLORREF kCurveColors[18] = {
    0x00FF0000, 0x00FF00FF, 0x000000FF, 0x0000FF00, 0x00000000, 0x009933FF, 0x00FFCC00, 0x000066FF, 0x00336600,
    0x00FFCCCC, 0x00CC99FF, 0x006600FF, 0x00FFFF99, 0x00CC0099, 0x00336699, 0x0066CC33, 0x00663399, 0x006699FF,
};

namespace {

// Indexed by tick style, giving the code used in the text. Each code from 0 to 11 occurs once, so
// a style survives writing and reading: style 2 is written as 8, and 8 is read back as 2.
constexpr int kTickCodes[12] = {0, 1, 8, 2, 9, 3, 6, 7, 4, 10, 11, 5};

// Deletes what the slot owned and takes ownership of the new object, which must not be the one
// already in the slot. A null one just empties it.
void ReplaceData(CurveData*& slot, CurveData* fresh)
{
    delete slot;
    slot = fresh;
}

}  // namespace

// A style outside 0 to 11 is written as 5, the code of style 11.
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

// The member's present value is the fallback, so a profile without this entry leaves the thickness
// unchanged.
void Curve::ReadDefaults() { lineThickness = platform::GetProfileInt("GraphPlot", "CurveLineThickness", lineThickness); }

// Keeps the distance within 1 to 1024: 0 becomes 1 and 5000 becomes 1024.
void Curve::SetTickDistance(int d) { tickDistance = d <= 0 ? 1 : (d >= 1024 ? 1024 : d); }

// Only the solid style 0 uses the line thickness, since a classic dashed or dotted pen is limited
// to one pixel: style 2 with thickness 4 gives width 1. An unknown style is drawn solid.
draw::Pen Curve::LinePen() const
{
    const int style = lineStyle >= 0 && lineStyle <= 5 ? lineStyle : 0;
    return draw::Pen{style, style == 0 ? lineThickness : 1, lineColor};
}

// The same pen with each colour part halved, so 200 becomes 100; a black curve looks the same for
// old runs.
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
    // The whole CurveData is replaced, and neither the axis nor the unit switch of the old one is
    // copied here.
    ReplaceData(slot, new CurveData(&list, data));
    return slot;
}

// The returned object belongs to the curve and is valid until X is bound again or deleted. The
// live pointer may be null, as it is when Read binds by name.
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

// The axis is kept in the coordinate's data, so the variable must be bound first; without it the
// call has no effect.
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

// A hidden curve does not influence the ranges. Only the Y data can be scaled into a shared axis.
void Curve::AutoScaleAxes(Axis* sharedY)
{
    if (!IsVisible()) return;
    if (xData) xData->AutoScaleAxis(nullptr);
    if (yData) yData->AutoScaleAxis(sharedY);
    if (zData) zData->AutoScaleAxis(nullptr);
}

// Adds either nothing, when X or Y is unbound, or five lines. A missing axis only drops its limits
// from the line; the Z coordinate is not listed.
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
    // The small tolerance absorbs rounding in the version number. Version 3.1 gets the unit
    // switches below but no tick distance, a later one gets both, and an earlier one neither.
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
    // An unbound or nameless coordinate still gets its FALSE line, because Read tells X, Y and Z
    // apart by their order alone.
    for (const CurveData* data : coordinates) {
        std::string name;
        if (data && data->GetVariableName(name))
            out.Line("TRUE\t\"" + name + "\"");
        else
            out.Line("FALSE");
    }
}

// True means that the line was a key and its value is stored. False with bad untouched means that
// the line is no key line, which ends the keys in Read; false with bad set means a key with a
// wrong value. The reason is filled in only for values out of range.
bool Curve::ReadKeyLine(const std::string& line, bool* bad, std::string* why)
{
    std::istringstream words(line);
    std::string key, first, second, more;
    words >> key >> first >> second >> more;
    long long value = 0;
    // A key of the curve holds one number, TickStyle one or two, each after
    // one TAB: an empty field between two would shift the next one left.
    const std::size_t last = line.find_last_not_of(" \t\r");
    // The text is cut at its last visible character first, so tabs at the end of the line do not
    // count as an empty field.
    const bool emptyField = last != std::string::npos && line.substr(0, last).find("\t\t") != std::string::npos;
    // "TickStyle 8 12" passes, while "LineStyle 2 3" or any key line with a fourth word is
    // refused.
    if (IsCurveKey(key) && (emptyField || !ParseInt(first, value) || !more.empty() ||
                            (!second.empty() && key != "TickStyle") ||
                            (!second.empty() && !ParseInt(second, value)))) {
        if (bad) *bad = true;
        return false;
    }
    // Parses the first number again on purpose: the check above leaves the second number in value,
    // so "TickStyle 8 12" would otherwise go on with 12 instead of 8. A line without a number,
    // such as a coordinate's, leaves here.
    if (!ParseInt(first, value)) return false;
    // Each value within the key's values (a colour, a style, a switch, a
    // whole number of an int), the tick distance an int.
    std::string problem = KeyValueProblem(PlotKeyValues(), key, value);
    // Parsed as a wider type, so a number too large for an int is reported instead of being cut by
    // the cast below.
    long long distance = 0;
    if (problem.empty() && ParseInt(second, distance) && (distance < INT_MIN || distance > INT_MAX))
        problem = "the tick distance " + second + " of TickStyle is not a whole number from " +
                  std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX);
    if (!problem.empty()) {
        if (bad) *bad = true;
        if (why) *why = problem;
        return false;
    }
    // PixelThreshold and the second number of TickStyle set the same field, so the later line of
    // the two decides.
    const int v = static_cast<int>(value);
    if (key == "LineColor")
        lineColor = static_cast<draw::COLORREF>(value);
    else if (key == "LineStyle")
        lineStyle = v;
    else if (key == "TickColor")
        tickColor = static_cast<draw::COLORREF>(value);
    else if (key == "TickStyle") {
        // The text holds the code, not the style. Without a second number the distance stays at
        // what Read preset.
        tickStyle = TickStyleFromCode(v);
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
    // Position 4 is the end of "TRUE", so an unquoted line "TRUE", tab, "m.x" gives "m.x", and a
    // line with nothing after the word gives an empty name.
    if (line.size() <= 4) return std::string();
    const auto start = line.find_first_not_of(" \t", 4);
    return start == std::string::npos ? std::string() : line.substr(start);
}

std::string TrimLeft(const std::string& s)
{
    const auto start = s.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : s.substr(start);
}

// A coordinate's line: FALSE, or TRUE and the variable's name (between
// quotes, and nothing after them). False for any other line.
bool CoordinateLine(const std::string& line, bool& given, std::string& name)
{
    const std::string text = TrimLeft(line);
    const std::size_t end = text.find_last_not_of(" \t");
    // Blanks after FALSE are accepted. A blank line counts as no coordinate line at all and makes
    // the result false.
    if (text.empty() || text.substr(0, end + 1) == "FALSE") {
        given = false;
        return !text.empty();
    }
    // The word must end at a blank or tab, so "TRUEx" is refused.
    if (text.compare(0, 4, "TRUE") != 0 || text.size() <= 4 || (text[4] != ' ' && text[4] != '\t')) return false;
    const std::string rest = TrimLeft(text.substr(4));
    given = true;
    if (!rest.empty() && rest.front() == '"') return WholeQuoted(rest, name);
    name = NameOfLine(text);
    return !name.empty();
}

}  // namespace

bool Curve::IsCurveKey(const std::string& key)
{
    // Has to name each key that ReadKeyLine stores. With a key left out, a malformed value would
    // look like the end of the keys instead of being refused, and a repeated key would go
    // unnoticed.
    for (const char* k : {"LineColor", "LineStyle", "TickColor", "TickStyle", "LineThickness", "LineOrder",
                          "ShowYValues", "ShowXUnit", "ShowYUnit", "ShowZUnit", "PixelThreshold"})
        if (key == k) return true;
    return false;
}

// Each refusal returns at once, and whatever was read up to then stays in the curve, so the caller
// has to look at the reader's state before using it.
void Curve::Read(VariableDataList& list, PlotTextReader& in)
{
    std::string line = in.RestOfLine(2048);
    // The first call may return only the empty remainder of a line already begun; one such blank
    // is skipped.
    if (TrimLeft(line).empty()) line = in.RestOfLine(2048);
    // Values for blocks that lack these keys, as Write leaves them out for older versions and for
    // unbound coordinates.
    showXUnit = showYUnit = showZUnit = 1;
    tickDistance = 10;
    bool bad = false;
    std::string why;
    // Each key once: a second one would leave the first unread.
    std::vector<std::string> given;
    for (;;) {
        std::string key;
        std::istringstream(line) >> key;
        if (IsCurveKey(key)) {
            if (std::find(given.begin(), given.end(), key) != given.end()) {
                in.Refuse("the key " + key + " is given twice in the curve block");
                return;
            }
            given.push_back(key);
        }
        // The line that ends the loop is not lost: it stays in line and is the X coordinate's line
        // below.
        if (!ReadKeyLine(line, &bad, &why)) break;
        line = in.RestOfLine(2048);
    }
    if (bad) {
        in.Refuse(!why.empty() ? why
                               : "\"" + TrimLeft(line).substr(0, 64) + "\" is not a key of a curve with its value");
        return;
    }
    // The X, Y and Z coordinates' lines.
    for (int coordinate = 0; coordinate <= 2; ++coordinate) {
        // X uses the line left by the key loop, so only Y and Z read a new one.
        if (coordinate > 0) line = in.RestOfLine(2048);
        bool given = false;
        std::string name;
        if (!CoordinateLine(line, given, name)) {
            in.Refuse("\"" + TrimLeft(line).substr(0, 64) + "\" is neither FALSE nor TRUE with a variable's name");
            return;
        }
        // FALSE skips the coordinate without deleting a binding the curve already had.
        if (!given) continue;
        // A name the model lacks would be recorded empty and written back.
        if (!in.Knows(name)) {
            in.Refuse("TRUE \"" + name.substr(0, 64) + "\" names no variable of the model");
            return;
        }
        if (coordinate == 0)
            SetXVariable(list, name, nullptr);
        else if (coordinate == 1)
            SetYVariable(list, name, nullptr);
        else
            SetZVariable(list, name, nullptr);
    }
    // The CurveData objects exist only after the loop above, so the switches kept in the curve can
    // be handed over no earlier.
    if (xData) xData->showUnit = showXUnit;
    if (yData) yData->showUnit = showYUnit;
    if (zData) zData->showUnit = showZUnit;
}
