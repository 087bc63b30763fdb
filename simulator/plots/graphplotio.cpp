// GraphPlot settings: the profile defaults of section "GraphPlot" and the
// plot's block in the experiment's plot specifications.
#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotkeyvalues.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottext.h"

namespace {

// Moves the graph's settings between the plot and two stores: the profile and the text block of an
// experiment. Write emits key lines, then counted axis and curve blocks. Read takes the key lines
// in whatever order they come up to the first count, then the blocks in exactly Write's order, so
// the two must change together. Read rebuilds the curves and axes from scratch and joins them by
// position. Faults in the text are reported to the reader as refusals.
const char kSection[] = "GraphPlot";
// Profile key prefixes and experiment key prefixes of the three fonts.
const char* const kProfileFont[3] = {"title", "values", "label"};
// Indexed like fontDescriptions: 0 title, 1 values, 2 label. The vertical label font has no keys,
// as it is derived from the label font.
const char* const kBlockFont[3] = {"Title", "Values", "Label"};
// Counts above this are taken as damage, not as data.
constexpr int kMaxBlocks = 100000;

int ProfileInt(const char* key, int fallback) { return platform::GetProfileInt(kSection, key, fallback); }

// Key("title", "Height") gives "titleHeight". Callers may use c_str() of the result only within
// the same full expression.
std::string Key(const char* prefix, const char* name) { return std::string(prefix) + name; }

void DefaultFont(draw::LOGFONT& f)
{
    // Clearing first leaves italic, underline, strike-out and both angles at 0.
    f = draw::LOGFONT{};
    f.lfHeight = 16;
    f.lfPitchAndFamily = 34;
    f.lfWeight = 400;
    draw::SetFaceName(f, "Arial");
}

}  // namespace

void GraphPlot::ReadDefaults()
{
    Plot::ReadDefaults();
    // Only 1 turns the grid on; other numbers turn it off, as in Read.
    grid->SetShowGrid(ProfileInt("DrawGrid", 1) == 1);
    grid->SetGridColor(static_cast<draw::COLORREF>(ProfileInt("GridColor", 15780518)));
    grid->SetXTicks(ProfileInt("XTicks", 10));
    grid->SetYTicks(ProfileInt("YTicks", 10));
    grid->SetZTicks(ProfileInt("ZTicks", 10));
    SetPlotBackgroundColor(
        static_cast<draw::COLORREF>(ProfileInt("PlotBGColor", static_cast<int>(draw::GetSysColor(draw::COLOR_WINDOW)))));
    SetXLinear(ProfileInt("XLinear", 1));
    SetYLinear(ProfileInt("YLinear", 1));
    SetZLinear(ProfileInt("ZLinear", 1));
    showTitle = ProfileInt("ShowPlotTitle", 1);
    titleColor = static_cast<draw::COLORREF>(ProfileInt("TitleColor", 0));
    labelColor = static_cast<draw::COLORREF>(ProfileInt("LabelColor", 0));
    valuesColor = static_cast<draw::COLORREF>(ProfileInt("ValuesColor", 0));
    showXValues = ProfileInt("ShowXValues", 1);
    titlePosition = ProfileInt("TitlePosition", 1);
    grid->SetUse3DLook(ProfileInt("Use3DLook", 1));
    // The present value is the fallback, so a profile without this key leaves the sharing as it
    // was.
    sharedY = ProfileInt("DefaultSharedYAxis", sharedY);
    ReadFonts();
}

void GraphPlot::WriteDefaults()
{
    Plot::WriteDefaults();
    // Takes long long so that ints and unsigned colours both fit; ReadDefaults casts the stored
    // int back to COLORREF.
    auto put = [](const char* key, long long v) { platform::WriteProfileInt(kSection, key, static_cast<int>(v)); };
    put("DrawGrid", grid->GetShowGrid());
    put("GridColor", grid->GetGridColor());
    put("XTicks", grid->GetXTicks());
    put("YTicks", grid->GetYTicks());
    put("ZTicks", grid->GetZTicks());
    put("PlotBGColor", plotAreaColor);
    put("XLinear", GetXLinear());
    put("YLinear", GetYLinear());
    put("ZLinear", GetZLinear());
    put("ShowPlotTitle", showTitle);
    put("TitleColor", titleColor);
    put("LabelColor", labelColor);
    put("ValuesColor", valuesColor);
    put("ShowXValues", showXValues);
    put("TitlePosition", titlePosition);
    put("Use3DLook", grid->GetUse3DLook());
    WriteFonts();
}

void GraphPlot::ReadFonts()
{
    DeleteFonts();
    for (int i = 0; i < 3; ++i) {
        draw::LOGFONT f;
        DefaultFont(f);
        const char* p = kProfileFont[i];
        f.lfHeight = ProfileInt(Key(p, "Height").c_str(), f.lfHeight);
        f.lfPitchAndFamily = static_cast<std::uint8_t>(ProfileInt(Key(p, "PitchFamily").c_str(), f.lfPitchAndFamily));
        f.lfWeight = ProfileInt(Key(p, "Weight").c_str(), f.lfWeight);
        f.lfItalic = static_cast<std::uint8_t>(ProfileInt(Key(p, "Italic").c_str(), 0));
        f.lfUnderline = static_cast<std::uint8_t>(ProfileInt(Key(p, "Underline").c_str(), 0));
        f.lfStrikeOut = static_cast<std::uint8_t>(ProfileInt(Key(p, "StrikeOut").c_str(), 0));
        const std::string face = platform::GetProfileString(kSection, Key(p, "FontName").c_str(), "");
        // An absent or empty name keeps the face set by DefaultFont.
        if (!face.empty()) draw::SetFaceName(f, face);
        CreateFont(i, f);
    }
    // Comes after the loop because it copies the label font's description. The angles are in
    // tenths of a degree, so 900 turns the text by 90 degrees.
    draw::LOGFONT vertical = fontDescriptions[kLabelFont];
    vertical.lfEscapement = vertical.lfOrientation = 900;
    CreateFont(kVerticalLabelFont, vertical);
}

void GraphPlot::WriteFonts()
{
    for (int i = 0; i < 3; ++i) {
        const draw::LOGFONT& f = fontDescriptions[i];
        const char* p = kProfileFont[i];
        platform::WriteProfileInt(kSection, Key(p, "Height").c_str(), f.lfHeight);
        platform::WriteProfileInt(kSection, Key(p, "PitchFamily").c_str(), f.lfPitchAndFamily);
        platform::WriteProfileString(kSection, Key(p, "FontName").c_str(), f.lfFaceName);
        platform::WriteProfileInt(kSection, Key(p, "Weight").c_str(), f.lfWeight);
        platform::WriteProfileInt(kSection, Key(p, "Italic").c_str(), f.lfItalic);
        platform::WriteProfileInt(kSection, Key(p, "Underline").c_str(), f.lfUnderline);
        platform::WriteProfileInt(kSection, Key(p, "StrikeOut").c_str(), f.lfStrikeOut);
    }
}

int GraphPlot::Write(PlotTextWriter& out, double version)
{
    out.Line("GraphPlot");
    // The base class's lines follow the heading; when they fail, nothing more is written.
    if (!Plot::Write(out, version)) return 0;
    out.Int("DrawGrid", grid->GetShowGrid());
    out.Color("GridColor", grid->GetGridColor());
    out.Int("XTicks", grid->GetXTicks());
    out.Int("YTicks", grid->GetYTicks());
    out.Int("ZTicks", grid->GetZTicks());
    out.Color("PlotBGColor", plotAreaColor);
    // The Y block written for a curve: its own axis, else the plot's first.
    auto yBlockAxis = [&](const Curve* c) -> const Axis* {
        return c->GetYAxis() ? c->GetYAxis() : (yAxes.empty() ? nullptr : yAxes[0]);
    };
    // The scalings of the first X block, the first Y block and the first Z
    // block as they are written below (1 where there is none).
    const Axis* firstY = curves.empty() ? nullptr : yBlockAxis(curves[0]);
    out.Int("XLinear", GetXLinear());
    // Read compares this with the first Y block, so it comes from the axis written first, not from
    // yAxes[0]. If curve 0 has a logarithmic axis and yAxes[0] is linear, 0 is written.
    out.Int("YLinear", firstY ? firstY->linear : 1);
    out.Int("ZLinear", GetZLinear());
    out.Int("ShowPlotTitle", showTitle);
    out.Int("TitlePosition", titlePosition);
    // The same switch under a second key; Read refuses a block in which the two differ.
    out.Int("ShowTitle", showTitle);
    out.Quoted("Title", title);
    out.Color("TitleColor", titleColor);
    out.Color("LabelColor", labelColor);
    out.Color("ValuesColor", valuesColor);
    out.Int("ShowXValues", showXValues);
    out.Int("Use3DLook", grid->GetUse3DLook());
    for (int i = 0; i < 3; ++i) {
        const draw::LOGFONT& f = fontDescriptions[i];
        const char* p = kBlockFont[i];
        out.Int(Key(p, "Height").c_str(), f.lfHeight);
        out.Int(Key(p, "PitchFamily").c_str(), f.lfPitchAndFamily);
        out.Quoted(Key(p, "FontName").c_str(), f.lfFaceName);
        out.Int(Key(p, "Weight").c_str(), f.lfWeight);
        out.Int(Key(p, "Italic").c_str(), f.lfItalic);
        out.Int(Key(p, "Underline").c_str(), f.lfUnderline);
        out.Int(Key(p, "StrikeOut").c_str(), f.lfStrikeOut);
    }
    out.Int("SharedXAxis", sharedX);
    out.Int("SharedYAxis", sharedY);
    out.Int("SharedZAxis", sharedZ);

    // From here on Read goes by position: a count line, then that many blocks, for X axes, Y axes,
    // Z axes and curves in turn.
    out.Line(std::to_string(xAxes.size()));
    for (Axis* a : xAxes) a->Write(out);
    // One Y block per curve, so that every curve finds its axis again; a
    // curve without any Y axis gets a default block.
    out.Line(std::to_string(curves.size()));
    // Three curves on one axis write that axis three times, and Read makes three separate axes of
    // them.
    for (Curve* c : curves) {
        if (const Axis* y = yBlockAxis(c))
            y->Write(out);
        else
            Axis("Y").Write(out);
    }
    out.Line(std::to_string(zAxes.size()));
    for (Axis* a : zAxes) a->Write(out);
    out.Line(std::to_string(curves.size()));
    for (Curve* c : curves) c->Write(out, version);
    // Single lines are not tested above; the result rests on the writer's state at the end.
    return out.Good() ? 1 : 0;
}

namespace {

// One key line of the plot block; false for a key it does not know, or
// one whose value is not one field of its kind (`bad` then tells, with
// `why` when the number is outside the key's values).
struct BlockKeys {
    std::string word;
    std::string rest;
    // Stays set while the remaining keys are tried, so that Read can tell a bad value from an
    // unknown key.
    bool bad = false;
    std::string why;
    bool Number(const char* key, long long& value)
    {
        // Another key's line returns here without touching `bad`.
        if (word != key) return false;
        std::istringstream in(rest);
        std::string text, more;
        in >> text;
        // `!(bad = true)` sets the flag and yields false in one expression. A second field is an
        // error: for "XTicks 10 5", `more` takes the 5.
        if (in >> more || !ParseInt(text, value)) return !(bad = true);
        why = KeyValueProblem(PlotKeyValues(), key, value);
        return why.empty() || !(bad = true);
    }
    bool Int(const char* key, int& value)
    {
        long long v = 0;
        if (!Number(key, v)) return false;
        // Reached only after Number's checks, so a refused value leaves the caller's variable as
        // it was.
        value = static_cast<int>(v);
        return true;
    }
    bool Color(const char* key, draw::COLORREF& value)
    {
        long long v = 0;
        if (!Number(key, v)) return false;
        value = static_cast<draw::COLORREF>(v);
        return true;
    }
    bool Quoted(const char* key, std::string& value)
    {
        if (word != key) return false;
        if (!WholeQuoted(rest, value)) return !(bad = true);
        return true;
    }
};

// A count alone on its line.
int ReadCount(PlotTextReader& in)
{
    const std::string word = in.Word();
    long long n = 0;
    // The order of the tests matters: LineEnds is asked only once the word has proved to be a
    // count in range. A failure gives 0, so the caller's loop makes no pass.
    if (!ParseInt(word, n) || n < 0 || n > INT_MAX || !in.LineEnds()) {
        in.Refuse("\"" + word.substr(0, 64) + "\" is not a count alone");
        return 0;
    }
    // A count of 250000 gives 100000; the callers' loops stop sooner if the stream fails.
    return n > kMaxBlocks ? kMaxBlocks : static_cast<int>(n);
}

}  // namespace

int GraphPlot::Read(PlotTextReader& in, double version)
{
    // When the base part fails, this method leaves the present curves and axes untouched.
    if (!Plot::Read(in, version)) return 0;
    // Curves go before the axes, so that no curve is left with a pointer to a deleted axis.
    while (!curves.empty()) {
        delete curves.back();
        curves.pop_back();
    }
    for (auto* list : {&xAxes, &yAxes, &zAxes}) {
        for (Axis* a : *list) delete a;
        list->clear();
    }
    DeleteFonts();

    // Key lines are matched by name up to the first count line, so a missing
    // line (older files lack some) keeps its default; a known key without
    // its one value refuses the block, naming the line.
    draw::LOGFONT font[3];
    // Starting from the present descriptions lets a missing font line keep its value.
    for (int i = 0; i < 3; ++i) font[i] = fontDescriptions[i];
    in.RestOfLine();  // the end of the "BGColor" line
    // Each key once: a second one would leave the first unread.
    std::vector<std::string> given;
    // The lines that repeat what the block holds elsewhere (the title
    // switch twice, the axes' scalings), with their lines: a value that
    // disagrees would be read as the other one.
    struct Repeated {
        int value = 0;
        long line = 0;
    };
    std::map<std::string, Repeated> repeated;
    for (;;) {
        std::istream& s = in.Stream();
        s >> std::ws;
        // peek gives eof or an unsigned char value, so after the eof test isdigit gets a valid
        // argument. A sign ends the key lines too: "-1" then reaches ReadCount, which refuses it
        // as a count.
        const int next = s.peek();
        if (next == std::char_traits<char>::eof()) break;
        if (std::isdigit(next) || next == '-' || next == '+') break;  // the X-axis count
        BlockKeys k;
        k.word = in.Word();
        k.rest = in.RestOfLine();
        // The rest of the line is already consumed, so `continue` moves on to the next line and
        // the first value stands.
        if (std::find(given.begin(), given.end(), k.word) != given.end()) {
            in.Refuse("the key " + k.word.substr(0, 64) + " is given twice in the GraphPlot block");
            continue;
        }
        given.push_back(k.word);
        bool known = true;
        int v = 0;
        draw::COLORREF color = 0;
        std::string text;
        // The first match ends the chain. A known key with a bad value matches no branch: its own
        // test fails and the others compare different words, so control runs through the fonts to
        // the end. There `bad` is tested before `known`, which gives the message about the value.
        if (k.Int("DrawGrid", v)) grid->SetShowGrid(v == 1);
        else if (k.Color("GridColor", color)) grid->SetGridColor(color);
        else if (k.Int("XTicks", v)) grid->SetXTicks(v);
        else if (k.Int("YTicks", v)) grid->SetYTicks(v);
        else if (k.Int("ZTicks", v)) grid->SetZTicks(v);
        else if (k.Color("PlotBGColor", color)) SetPlotBackgroundColor(color);
        else if (k.Int("ShowPlotTitle", v) || k.Int("ShowTitle", v)) {
            showTitle = v;
            // `k.word` tells which of the two keys matched. The later line sets showTitle; the two
            // are compared after the blocks.
            repeated[k.word] = {v, in.LineNumber()};
        }
        else if (k.Int("TitlePosition", v)) titlePosition = v;
        else if (k.Quoted("Title", text)) title = text;
        else if (k.Color("TitleColor", color)) titleColor = color;
        else if (k.Color("LabelColor", color)) labelColor = color;
        else if (k.Color("ValuesColor", color)) valuesColor = color;
        else if (k.Int("ShowXValues", v)) showXValues = v;
        else if (k.Int("Use3DLook", v)) grid->SetUse3DLook(v);
        else if (k.Int("SharedXAxis", v)) sharedX = v;
        else if (k.Int("SharedYAxis", v)) sharedY = v;
        else if (k.Int("SharedZAxis", v)) sharedZ = v;
        // The axes' blocks carry their scaling: these are written for older
        // readers and read as whole numbers only.
        else if (k.Int("XLinear", v) || k.Int("YLinear", v) || k.Int("ZLinear", v))
            repeated[k.word] = {v, in.LineNumber()};
        else {
            known = false;
            // The `continue` below skips the line that sets `known`, so only a matching font key
            // sets it.
            for (int i = 0; i < 3; ++i) {
                const char* p = kBlockFont[i];
                draw::LOGFONT& f = font[i];
                if (k.Int(Key(p, "Height").c_str(), v)) f.lfHeight = v;
                else if (k.Int(Key(p, "PitchFamily").c_str(), v)) f.lfPitchAndFamily = static_cast<std::uint8_t>(v);
                else if (k.Int(Key(p, "Weight").c_str(), v)) f.lfWeight = v;
                else if (k.Int(Key(p, "Italic").c_str(), v)) f.lfItalic = static_cast<std::uint8_t>(v);
                else if (k.Int(Key(p, "Underline").c_str(), v)) f.lfUnderline = static_cast<std::uint8_t>(v);
                else if (k.Int(Key(p, "StrikeOut").c_str(), v)) f.lfStrikeOut = static_cast<std::uint8_t>(v);
                else if (k.Quoted(Key(p, "FontName").c_str(), text)) draw::SetFaceName(f, text);
                else continue;
                known = true;
            }
        }
        // A known key holds its one value; another word (a key cut or
        // misspelt) would be passed over, its value lost.
        if (k.bad && !k.why.empty()) in.Refuse(k.why);
        else if (k.bad) in.Refuse(k.word + " \"" + k.rest.substr(0, 64) + "\" is not one value of its kind");
        else if (!known) in.Refuse("\"" + k.word.substr(0, 64) + "\" is no key of the GraphPlot block");
    }
    // Fonts are made once, after the key lines, because each description is gathered from up to
    // seven of them.
    for (int i = 0; i < 3; ++i) CreateFont(i, font[i]);
    // Derived again here, since the block has no lines for the vertical font and the label font
    // may have changed.
    draw::LOGFONT vertical = fontDescriptions[kLabelFont];
    vertical.lfEscapement = vertical.lfOrientation = 900;
    CreateFont(kVerticalLabelFont, vertical);

    // ReadCount runs once per list even when the count before was 0, which keeps the four counts
    // in step. All X blocks are read into one axis: a count of 3 still leaves one entry in xAxes.
    for (int n = ReadCount(in); n > 0 && in.Stream(); --n) {
        if (xAxes.empty()) xAxes.push_back(NewAxis("", "XLinear"));
        xAxes[0]->Read(in);
    }
    // Unlike X, each block makes an axis of its own, matched with a curve by index below.
    for (int n = ReadCount(in); n > 0 && in.Stream(); --n) {
        yAxes.push_back(NewAxis("", "YLinear"));
        yAxes.back()->Read(in);
    }
    for (int n = ReadCount(in); n > 0 && in.Stream(); --n) {
        zAxes.push_back(NewAxis("", "ZLinear"));
        zAxes.back()->Read(in);
    }
    const int curveCount = ReadCount(in);
    for (int n = 0; n < curveCount && in.Stream(); ++n) {
        // nextCurveId is not reset, so the new curves do not take over ids of the deleted ones.
        // Colours repeat after 18: id 20 gets colour 2.
        auto* curve = new Curve(nextCurveId);
        curve->SetLineColor(kCurveColors[nextCurveId % 18]);
        curve->SetTickColor(kCurveColors[nextCurveId % 18]);
        ++nextCurveId;
        if (owner) curve->Read(owner->GetVariableDataList(), in);
        curves.push_back(curve);
    }
    for (std::size_t i = 0; i < curves.size(); ++i) {
        if (!xAxes.empty()) curves[i]->SetXAxis(xAxes[0]);
        // Block i belongs to curve i, as Write laid them out. With 3 curves and 2 Y blocks, the
        // third curve is given no Y axis here.
        if (i < yAxes.size()) curves[i]->SetYAxis(yAxes[i]);
    }
    auto disagrees = [&](const char* key, int value, const std::string& with) {
        const auto at = repeated.find(key);
        // An absent key has nothing to disagree with. The refusal carries the recorded line
        // number, as the reader has moved past that line by now.
        if (at == repeated.end() || at->second.value == value) return;
        in.TakeRefusal("line " + std::to_string(at->second.line) + ": " + key + " " +
                       std::to_string(at->second.value) + " disagrees with " + with);
    };
    // Needs both keys: ShowPlotTitle 1 with ShowTitle 0 is refused, while either one alone passes.
    if (const auto title = repeated.find("ShowPlotTitle"); title != repeated.end())
        disagrees("ShowTitle", title->second.value,
                  "ShowPlotTitle " + std::to_string(title->second.value) + " at line " +
                      std::to_string(title->second.line) + " (the two lines give the one title switch)");
    // These come after the axis blocks because the scalings are known only then. XLinear 1 with
    // Linear 0 in the X block is refused.
    disagrees("XLinear", GetXLinear(), "the Linear " + std::to_string(GetXLinear()) + " of the X axis block");
    disagrees("YLinear", GetYLinear(), "the Linear " + std::to_string(GetYLinear()) + " of the first Y axis block");
    disagrees("ZLinear", GetZLinear(), "the Linear " + std::to_string(GetZLinear()) + " of the first Z axis block");
    // Refusals stay with the reader; 0 is returned only when the base part fails.
    return 1;
}

void GraphPlot::Describe(std::vector<std::string>& lines)
{
    lines.push_back("GraphPlot Specifications");
    if (showTitle) lines.push_back("Plot Title:\t\"" + title + "\"");
    Plot::Describe(lines);
    // A missing axis counts as linear, matching the 1 that Write gives where there is no Y block.
    auto scaling = [](const Axis* a) { return std::string(!a || a->linear ? "Linear" : "Logarithmic"); };
    Curve* first = GetFirstCurve();
    lines.push_back("X Scaling:\t" + scaling(xAxes.empty() ? nullptr : xAxes[0]));
    // Only the first curve's Y scaling is named here, even when the curves have separate axes.
    lines.push_back("Y Scaling:\t" + scaling(first ? first->GetYAxis() : nullptr));
    lines.push_back(sharedY ? "Shared Y-Axis:\tTRUE" : "Shared Y-Axis:\tFALSE");
    lines.push_back("");
    for (Curve* c : curves) {
        lines.push_back("");
        c->AppendValuesText(lines);
    }
}
