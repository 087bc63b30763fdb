// The layout of a graph: title, X values and label, rotated Y labels with
// a colour mark per curve, Y value columns; the plot area is fitted so that
// all of them stay inside the plot rectangle.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/text.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/labelshortening.h"
#include "simulator/plots/plottext.h"

using draw::DeviceContext;
using draw::Size;

namespace {

const char kXLogError[] = "Error: Negative Or Zero values on logarithmic x-scale";
const char kYScaleError[] = "Error: No scaling possible on this y-axis";
const char kYLogError[] = "Error: Negative or Zero values on logarithmic y scale";

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

// Text drawing with a font and colour, measured on the reference device.
class TextPen {
public:
    TextPen(DeviceContext& target, const DeviceContext& reference, bool drawing)
        : target(target), reference(reference), drawing(drawing)
    {
        const draw::Point o = reference.LPtoDP(draw::Point{0, 0});
        const draw::Point p = reference.LPtoDP(draw::Point{1000, 1000});
        scaleX = std::max(1e-6, std::fabs(p.x - o.x) / 1000.0);
        scaleY = std::max(1e-6, std::fabs(p.y - o.y) / 1000.0);
    }
    ~TextPen()
    {
        if (previousFont) target.SelectObject(previousFont);
        target.SetTextColor(previousColor);
    }
    void Use(const draw::HGDIOBJ& font, const draw::LOGFONT& description, draw::COLORREF color)
    {
        this->description = description;
        if (font) {
            draw::HGDIOBJ old = target.SelectObject(font);
            if (!previousFont) previousFont = old;
        }
        const draw::COLORREF old = target.SetTextColor(color);
        if (!colorSaved) previousColor = old, colorSaved = true;
    }
    Size Measure(const std::string& text) const
    {
        // Rotated fonts are measured along the text.
        draw::LOGFONT upright = description;
        upright.lfEscapement = upright.lfOrientation = 0;
        const Size device = draw::MeasureText(upright, upright.lfHeight * scaleY, text);
        return Size{static_cast<int>(std::lround(device.cx / scaleX)), static_cast<int>(std::lround(device.cy / scaleY))};
    }
    void Text(int x, int y, const std::string& text)
    {
        if (drawing) target.TextOut(x, y, text);
    }
    void Mark(const draw::Rect& r, draw::COLORREF color)
    {
        if (drawing) target.FillSolidRect(r, color);
    }

private:
    DeviceContext& target;
    const DeviceContext& reference;
    bool drawing;
    double scaleX = 1.0, scaleY = 1.0;
    draw::LOGFONT description;
    draw::HGDIOBJ previousFont;
    draw::COLORREF previousColor = 0;
    bool colorSaved = false;
};

std::string WithUnit(std::string text, const CurveData* data)
{
    std::string unit;
    if (data && data->GetVariableUnit(unit) && !unit.empty()) text += " {" + unit + "}";
    return text;
}

// The value at a tick: zero snapped on linear axes, decades on logarithmic
// ones.
double TickValue(bool linear, double minimum, double span, double f)
{
    double v = minimum + span * f;
    if (linear) {
        if (std::fabs(v) < span * 1e-8) v = 0.0;
    } else {
        v = std::pow(10.0, v);
    }
    return v;
}

// The texts of the values at these ticks: "%g", with more significant
// digits where six print two neighbours alike (an axis from 101324.5 to
// 101325.5 read "101325" five times, one from 1e6 "1e+06" three times):
// the fewest that tell every two neighbours apart, up to the 17 a double
// holds.
std::vector<std::string> TickTexts(bool linear, double minimum, double span, const std::vector<double>& fractions)
{
    std::vector<double> values;
    for (double f : fractions) values.push_back(TickValue(linear, minimum, span, f));
    std::vector<std::string> texts;
    for (int precision = 6;; ++precision) {
        texts.clear();
        for (double v : values) texts.push_back(FormatG(v, precision));
        bool apart = true;
        for (std::size_t i = 1; i < texts.size() && apart; ++i)
            apart = texts[i] != texts[i - 1] || values[i] == values[i - 1];
        if (apart || precision >= 17) return texts;
    }
}

// The lines of a text broken between words to be no longer than room (a
// word longer than that stands on a line of its own).
std::vector<std::string> Wrapped(const std::string& text, int room, const std::function<int(const std::string&)>& length)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (end < text.size()) {
            std::size_t next = text.find(' ', end + 1);
            if (next == std::string::npos) next = text.size();
            const std::string longer = text.substr(start, next - start);
            if (length(longer) > room) break;
            line = longer;
            end = next;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The shorter forms of the axes' error messages, for plots too small for
// the whole message: its words that say what is wrong, and at last the word
// "Error" alone (an empty plot at 120 x 90 gave no reason).
std::vector<std::string> Forms(const char* message)
{
    if (message == std::string(kXLogError))
        return {kXLogError, "Error: Negative Or Zero values", "Negative Or Zero values", "Negative Or Zero", "Error"};
    if (message == std::string(kYLogError))
        return {kYLogError, "Error: Negative or Zero values", "Negative or Zero values", "Negative or Zero", "Error"};
    return {kYScaleError, "Error: No scaling possible", "No scaling possible", "No scaling", "Error"};
}

// The message broken between words into lines no longer than `room`: the
// first of its forms that takes no more than `most` lines, or no line at
// all where even the shortest does not fit (a small histogram cut its
// message's words at the plot's top); only that shortest where the plot
// sheds the longer ones, and no line where it sheds the message.
std::vector<std::string> FittedMessage(const char* message, int room, int most, int shed,
                                       const std::function<int(const std::string&)>& length)
{
    if (shed & GraphPlot::kShedErrors) return {};
    std::vector<std::string> forms = Forms(message);
    if (shed & GraphPlot::kShortErrors) forms.erase(forms.begin(), forms.end() - 1);
    for (const std::string& form : forms) {
        std::vector<std::string> lines = Wrapped(form, room, length);
        if (static_cast<int>(lines.size()) <= most &&
            std::all_of(lines.begin(), lines.end(), [&](const std::string& line) { return length(line) <= room; }))
            return lines;
    }
    return {};
}

// The tick fractions whose values an axis shows: its ticks and, on an
// axis divided in decades that ends on a whole decade, that last decade too
// (the ticks stop before it, but its value belongs at the end of the axis
// as the first decade's does at its start).
std::vector<double> ValueTicks(Axis& axis)
{
    std::vector<double> ticks;
    axis.GetTicks(ticks);
    if (axis.linear || ticks.size() < 2 || !(axis.GetMinimum() > 0.0)) return ticks;
    const double lo = std::log10(axis.GetMinimum()), hi = std::log10(axis.GetMaximum()), span = hi - lo;
    const bool decades = span > 1.0 && span < 10.0 && std::fabs((ticks[0] * span + lo) - std::ceil(lo)) < 1e-9;
    if (decades && std::fabs(hi - std::round(hi)) < 1e-9 && ticks.back() < 1.0 - 1e-9) ticks.push_back(1.0);
    return ticks;
}

// Whether the texts at these ticks (in order, starting at xs with widths
// ws) keep 5 pixels apart; a first text that would start left of the
// plot's edge is simply not drawn.
bool KeepApart(const std::vector<std::size_t>& shown, const std::vector<int>& xs, const std::vector<int>& ws)
{
    int lastRight = -5;
    for (std::size_t i : shown) {
        if (xs[i] <= lastRight + 5) {
            if (i == 0) continue;
            return false;
        }
        lastRight = xs[i] + ws[i];
    }
    return true;
}

// The ticks whose values the X axis shows: every stride-th from the first,
// with the smallest stride whose texts keep apart, so that the values
// stand at an even pitch; and the last tick, so that a person sees where
// the axis ends: a stride up to twice as long that reaches it, else in
// place of the values before it, alone where no two keep apart. (Values left out
// one by one where they ran into the one before dropped the end of an axis
// from 0 to 10 labelled at a 14-pixel pitch.)
std::vector<std::size_t> XValuesShown(const std::vector<int>& xs, const std::vector<int>& ws)
{
    const std::size_t n = xs.size(), last = n - 1;
    auto every = [&](std::size_t stride) {
        std::vector<std::size_t> shown;
        for (std::size_t i = 0; i < n; i += stride) shown.push_back(i);
        return shown;
    };
    std::size_t stride = 1;
    while (stride < n && !KeepApart(every(stride), xs, ws)) ++stride;
    if (stride >= n) return {last};
    if (last % stride == 0) return every(stride);
    for (std::size_t longer = stride + 1; longer <= 2 * stride && longer <= last; ++longer)
        if (last % longer == 0 && KeepApart(every(longer), xs, ws)) return every(longer);
    std::vector<std::size_t> shown = every(stride);
    shown.push_back(last);
    if (KeepApart(shown, xs, ws)) return shown;
    // Where even that does not keep apart, the values before the end make
    // way for it (at 120 x 90 a late run's axis showed its start alone).
    while (shown.size() > 1 && !KeepApart(shown, xs, ws)) shown.erase(shown.end() - 2);
    return shown;
}

}  // namespace

void GraphPlot::Layout(draw::Rect& A, DeviceContext& target, const DeviceContext* reference)
{
    const DeviceContext& ref = reference ? *reference : target;
    target.SetBkMode(draw::TRANSPARENT);
    int left = A.left, right = A.right, top = A.top, bottom = A.bottom;
    {
        TextPen pen(target, ref, drawTexts != 0);
        if (showTitle && !title.empty() && !(shedTexts & kShedTitle)) {
            pen.Use(fonts[kTitleFont], fontDescriptions[kTitleFont], titleColor);
            // Kept over the plot area, clear of the legend's names and the
            // value columns beside it (a long title ran over the names),
            // and 5 pixels inside the plot's edges (a small plot cut it at
            // its right); shortened where it is wider than that, left out
            // where even its shortest form is.
            const int room = std::min(plotArea.right, rect.right - 5) - std::max(plotArea.left, rect.left + 5);
            const std::string shown =
                Shortened(title, room, [&pen](const std::string& text) { return pen.Measure(text).cx; });
            const Size s = pen.Measure(shown);
            if (s.cx <= room) {
                top = std::min(top, plotArea.top - s.cy - 5);
                int x = plotArea.left;
                if (titlePosition == 1) x = plotArea.left + (plotArea.right - plotArea.left - s.cx) / 2;
                if (titlePosition == 2) x = plotArea.right - s.cx;
                x = std::max(std::min({x, rect.right - 5 - s.cx, plotArea.right - s.cx}),
                             std::max(rect.left + 5, plotArea.left));
                pen.Text(x, top, shown);
            }
        }
    }
    XTitle xTitle;
    XTexts(A, target, ref, left, right, bottom, xTitle);
    // The X axis's title keeps 3 pixels from the legend's names and marks
    // (a colour mark stood on its "t" at 120 x 90); where it has no such
    // place, it is left out as the texts that leave the area too little.
    // The legend is measured first, without drawing, so that the title is
    // drawn before the Y texts, as the X axis's texts are.
    bool xTitleBlocked = false;
    if (!xTitle.text.empty()) {
        std::vector<draw::Rect> legend;
        int l = left, r = right, t = top, b = bottom;
        const int drawing = drawTexts;
        drawTexts = 0;
        YTexts(target, ref, l, r, t, b, legend);
        drawTexts = drawing;
        xTitleBlocked = !DrawXTitle(target, ref, xTitle, legend);
    }
    std::vector<draw::Rect> legend;
    YTexts(target, ref, left, right, top, bottom, legend);

    const draw::Rect& P = rect;
    // Where the texts leave no area at all, it keeps its place and the
    // texts run out of the plot: ComputeLayout then leaves more out.
    textsOverflow = false;
    if (A.left + (P.left + 5 - left) <= A.right)
        A.left += P.left + 5 - left;
    else
        textsOverflow = true;
    if (right >= P.right - 5) A.right -= right - (P.right - 5);
    if (A.right <= A.left) textsOverflow = true;
    if (A.top + (P.top + 10 - top) <= A.bottom)
        A.top += P.top + 10 - top;
    else
        textsOverflow = true;
    if (A.bottom + (P.bottom - bottom) >= A.top)
        A.bottom += P.bottom - bottom;
    else
        textsOverflow = true;
    if (xTitleBlocked) textsOverflow = true;
    target.SetBkMode(draw::OPAQUE);
}

void GraphPlot::XTexts(const draw::Rect&, DeviceContext& dc, const DeviceContext& ref, int& left, int& right,
                       int& bottom, XTitle& title)
{
    if (xAxes.empty()) return;
    Axis& axis = *xAxes[0];
    TextPen pen(dc, ref, drawTexts != 0);
    double minimum = axis.GetMinimum(), maximum = axis.GetMaximum();
    if (!axis.linear) {
        if (!(minimum > 0.0 && maximum > 0.0)) {
            pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
            const Size s = pen.Measure(kXLogError);
            bottom = plotArea.bottom + s.cy / 4;
            // Under the plot area from its left end, 5 pixels inside the
            // plot's right edge: shortened where it is longer (it ran past a
            // small plot's edge), left out where even that is too long.
            const std::vector<std::string> lines =
                FittedMessage(kXLogError, rect.right - 5 - plotArea.left, 1, shedTexts,
                              [&pen](const std::string& text) { return pen.Measure(text).cx; });
            for (const std::string& line : lines) {
                pen.Text(plotArea.left, bottom, line);
                bottom += s.cy;
            }
            bottom = lines.empty() ? plotArea.bottom + 10 : bottom + 10;
            return;
        }
        minimum = std::log10(minimum);
        maximum = std::log10(maximum);
    }
    const double span = maximum - minimum;
    if (span == 0.0) {
        bottom = plotArea.bottom + 10;
        return;
    }
    const std::vector<double> ticks = ValueTicks(axis);
    if (ticks.size() < 2) return;

    pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
    const bool linear = axis.linear != 0;
    // An axis that ends between ticks (0 to 15 in steps of 2) has its
    // end's value too, so that a person sees where it ends.
    const bool endBetween = ticks.back() < 1.0 - 1e-9;
    std::vector<double> fractions = ticks;
    if (endBetween) fractions.push_back(1.0);
    const std::vector<std::string> values = TickTexts(linear, minimum, span, fractions);
    const int h = pen.Measure(values[0]).cy;
    bottom = plotArea.bottom + h / 4;
    const int W = plotArea.right - plotArea.left;
    const int x0 = plotArea.left + Trunc(W * ticks[0]);
    const double step = W * (ticks[1] - ticks[0]);
    if (showXValues && !(shedTexts & kShedXValues)) {
        std::vector<std::string> texts;
        std::vector<int> xs, ws;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            texts.push_back(values[i]);
            ws.push_back(pen.Measure(texts.back()).cx);
            xs.push_back(Trunc(i * step + x0 - ws.back() / 2));
        }
        std::vector<std::size_t> shown = XValuesShown(xs, ws);
        // The end's value stands in place of the value before it where
        // the two would run together.
        if (endBetween) {
            texts.push_back(values.back());
            ws.push_back(pen.Measure(texts.back()).cx);
            xs.push_back(plotArea.right - ws.back() / 2);
            shown.push_back(xs.size() - 1);
            while (shown.size() > 1 && !KeepApart(shown, xs, ws)) shown.erase(shown.end() - 2);
        }
        // A first value that would start at the plot's left edge is left
        // out, as KeepApart passes over it; only the values shown take
        // room left of the area (the end alone kept a small area clear of
        // a first value it did not show).
        if (shown.size() > 1 && shown[0] == 0 && xs[0] <= rect.left) shown.erase(shown.begin());
        for (std::size_t i : shown) {
            pen.Text(xs[i], bottom, texts[i]);
            if (xs[i] < left) left = xs[i] - 5;
        }
        right = xs.back() + ws.back();
        bottom += h;
    }
    pen.Use(fonts[kLabelFont], fontDescriptions[kLabelFont], labelColor);
    Curve* first = GetFirstCurve();
    const std::string label =
        Shortened(WithUnit(axis.GetLabel(), first ? first->GetXData() : nullptr), rect.right - rect.left - 10,
                  [&pen](const std::string& text) { return pen.Measure(text).cx; });
    const Size s = pen.Measure(label);
    // Left out where not even its shortest form fits inside the plot's
    // 5-pixel margins.
    if (!label.empty() && !(shedTexts & kShedXTitle) && s.cx <= rect.right - rect.left - 10) {
        // The title keeps clear of the values above it, so that it reads
        // as the axis's title rather than another row of values, and keeps
        // the plot's side margin from its foot (it ended 2 pixels from it).
        constexpr int kTitleGap = 2;
        constexpr int kFootMargin = 3;
        bottom += kTitleGap;
        title = {label, s, bottom};
        bottom += s.cy + kFootMargin;
    }
}

bool GraphPlot::DrawXTitle(DeviceContext& dc, const DeviceContext& ref, const XTitle& title,
                           const std::vector<draw::Rect>& legend)
{
    constexpr int kApart = 3;
    // Centred under the plot area, and moved to stay 5 pixels inside the
    // plot's edges (a small plot cut "time {second}" at its right) and
    // 3 pixels from the legend's columns beside its row: right of those on
    // the left, left of those on the right.
    int lo = rect.left + 5, hi = rect.right - 5 - title.size.cx;
    const int centre = plotArea.left + (plotArea.right - plotArea.left) / 2;
    for (const draw::Rect& r : legend) {
        if (r.bottom + kApart <= title.top || r.top >= title.top + title.size.cy + kApart) continue;
        if (r.left + r.right < 2 * centre)
            lo = std::max(lo, r.right + kApart);
        else
            hi = std::min(hi, r.left - kApart - title.size.cx);
    }
    if (lo > hi) return false;
    TextPen pen(dc, ref, drawTexts != 0);
    pen.Use(fonts[kLabelFont], fontDescriptions[kLabelFont], labelColor);
    pen.Text(std::clamp(centre - title.size.cx / 2, lo, hi), title.top, title.text);
    return true;
}

namespace {

// However many curves the graph labels, its plot area keeps at least this
// share of the plot rectangle's width (and its Y values): labels that would
// take more flow into columns, and what still does not fit is left out with
// a note of how many.
constexpr double kLeastAreaShare = 0.5;
// Labels stacked in one column: the colour mark reaches this far past a
// label's start, and the next label starts this much farther on.
constexpr int kMarkReach = 12;
constexpr int kStackGap = 10;
// Pixels between the last label column and the value column beside it,
// past the one the label columns' advance keeps.
constexpr int kLabelValueGap = 3;
// An upright name of the legend starts this far past its colour mark's
// left edge (the mark 4 pixels wide, then 3 pixels of space).
constexpr int kUprightMark = 7;

// The note of n curves left out: "7 more curves", or "7 more" where that
// is asked for or the whole note is longer than room ("7 more curves" ran
// past a small plot's height, so that it showed neither names nor a note).
std::string MoreCurvesNote(std::size_t n, bool shortForm, int room, const std::function<int(const std::string&)>& length)
{
    const std::string whole = std::to_string(n) + (n == 1 ? " more curve" : " more curves");
    return shortForm || length(whole) > room ? std::to_string(n) + " more" : whole;
}

// The room along a column: `height` for labels stacked in it, `alone` for
// one label by itself, which may reach past the plot area's ends into the
// margins as a label does when each has a column of its own (names longer
// than a small plot area is high showed six a column, but none of seven
// once they had to flow).
struct ColumnRoom {
    int height = 0;
    int alone = 0;
};

// Packs the slots in order into columns of the given room, a new column
// when the next slot does not fit; false when that needs more than
// `columns` columns or a slot is longer than a column holds.
bool Pack(const std::vector<int>& slots, int columns, ColumnRoom room, std::vector<std::vector<std::size_t>>& out)
{
    out.clear();
    const int height = room.height;
    int used = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // A label longer than the column would run off the plot.
        if (slots[i] > std::max(height, room.alone)) return false;
        if (out.empty() || used + kStackGap + slots[i] > height) {
            if (static_cast<int>(out.size()) == columns) return false;
            out.emplace_back();
            used = slots[i];
        } else {
            used += kStackGap + slots[i];
        }
        out.back().push_back(i);
    }
    return true;
}

// The labels flowed into columns: each column's indices, bottom first; the
// index `shown` stands for the note of the labels left out.
struct LabelFlow {
    std::vector<std::vector<std::size_t>> columns;
    std::size_t shown = 0;
    bool shortNote = false;  // the note in its short form
};

// Packs the slots into `columns` columns no taller than needed: the
// shortest height that still takes them, so that the columns come out even
// (nine labels and then one alone at mid-height read as a stray label).
void PackEvenly(const std::vector<int>& slots, int columns, ColumnRoom room, std::vector<std::vector<std::size_t>>& out)
{
    int low = 0, high = room.height;
    for (int slot : slots) low = std::max(low, std::min(slot, room.height));
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (Pack(slots, columns, {mid, room.alone}, out))
            high = mid;
        else
            low = mid + 1;
    }
    Pack(slots, columns, {high, room.alone}, out);
}

// The most labels, in order, that fit the columns, with the note of those
// left out after them in a column of its own (in the labels' column it
// read as one more label), when there are columns to spare.
LabelFlow FlowLabels(const std::vector<int>& slots, const std::function<int(std::size_t, bool)>& noteSlot, int columns,
                     ColumnRoom room)
{
    LabelFlow flow;
    flow.shown = slots.size();
    const int height = room.height;
    if (Pack(slots, columns, room, flow.columns)) {
        PackEvenly(slots, static_cast<int>(flow.columns.size()), room, flow.columns);
        return flow;
    }
    // No more than those packed without the note: only those few are
    // tried, however many curves there are.
    std::size_t fit = 0;
    for (const std::vector<std::size_t>& column : flow.columns) fit += column.size();
    const bool ownColumn = columns > 1;
    for (flow.shown = fit + 1; flow.shown-- > 0;) {
        std::vector<int> tried(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(flow.shown));
        if (ownColumn) {
            if (noteSlot(slots.size() - flow.shown, false) <= std::max(height, room.alone) &&
                Pack(tried, columns - 1, room, flow.columns)) {
                if (!tried.empty()) PackEvenly(tried, static_cast<int>(flow.columns.size()), room, flow.columns);
                flow.columns.push_back({flow.shown});
                break;
            }
        } else {
            // A single column may reach into the margins with its note,
            // as a label alone does (at 160 x 100 the note alone was shown
            // where a name fitted above it).
            tried.push_back(noteSlot(slots.size() - flow.shown, false));
            if (Pack(tried, columns, room, flow.columns)) break;
            tried.back() = noteSlot(slots.size() - flow.shown, true);
            if (columns == 1 && Pack(tried, 1, {room.alone, room.alone}, flow.columns)) {
                flow.shortNote = true;
                break;
            }
        }
    }
    if (flow.shown > slots.size()) {
        // Not even the note fits.
        flow.shown = 0;
        flow.columns.clear();
    }
    return flow;
}

}  // namespace

void GraphPlot::YTexts(DeviceContext& dc, const DeviceContext& ref, int& left, int& right, int& top, int& bottom,
                       std::vector<draw::Rect>& legend)
{
    // How far the X axis's first value reaches left of the plot area, under
    // the lowest Y value.
    const int xValuesReach = std::max(0, plotArea.left - (left + 5));
    // How far the X axis's last value reaches right of it.
    const int xValuesReachRight = std::max(0, right - plotArea.right);
    int V = 0;
    for (Curve* c : curves) V += c->IsVisible();
    int L = rect.left + 5, R = rect.right - 5;
    const int c = plotArea.top + (plotArea.bottom - plotArea.top) / 2;
    TextPen pen(dc, ref, drawTexts != 0);
    pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
    const auto length = [&pen](const std::string& text) { return pen.Measure(text).cx; };
    // The room of a label alone in its column: the plot's height inside
    // 5-pixel margins.
    const int alone = std::max(0, rect.bottom - rect.top - 10);
    // The room of a text reading upwards from the plot area's foot to
    // 5 pixels under the plot's top, the same in the measuring and the
    // drawing pass.
    const int aboveFoot = std::max(0, rect.bottom - rect.top - 5 - (bottom - plotArea.bottom));

    // The labels first, each on its side, then the value columns; both are
    // measured before any is drawn, so that they can share the room.
    struct YLabel {
        std::string text;
        Curve* curve;
        bool right;
        Size size;
        bool apart = true;  // told apart from the names before it
        std::string whole;  // the name before it was shortened
    };
    std::vector<YLabel> labels;
    auto addLabel = [&](Axis& axis, Curve* curve, int V) {
        const std::string text = WithUnit(axis.GetLabel(), curve ? curve->GetYData() : nullptr);
        if (text.empty()) return;
        const int k = static_cast<int>(labels.size());
        labels.push_back({text, curve, !(sharedY || (V - 1) / 2 >= k), Size{}, true, text});
    };
    bool missing = false;
    if (curves.empty()) {
        if (yAxes.empty())
            missing = true;
        else
            addLabel(*yAxes[0], nullptr, 0);
    } else {
        for (Curve* curve : curves) {
            if (!curve->IsVisible() && curves.size() > 1) continue;
            Axis* axis = curve->GetYAxis();
            if (!axis) {
                missing = true;
                break;
            }
            addLabel(*axis, curve, V);
        }
    }

    {
        // A name longer than a column is shortened to keep its colour mark
        // and itself inside the plot (a long name ran off its foot, mark
        // and all); names that would read alike keep the part that tells
        // them apart (seven names read "engine.cylin..._temperature"), and
        // one that no form fitting the column tells from a name before it,
        // or that no form a person can read fits ("e...t"), goes into the
        // note of the curves left out.
        std::vector<std::string> names;
        for (const YLabel& l : labels) names.push_back(l.text);
        const ShortenedNames shortened = ShortenedApart(names, alone - kMarkReach, length);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i].whole = labels[i].text;
            labels[i].text = shortened.texts[i];
            labels[i].apart = shortened.apart[i] && Readable(labels[i].text);
            labels[i].size = pen.Measure(labels[i].text);
        }
    }

    // The room beside the least plot area: the value columns take up to
    // half of it (the first column always; then one a side in turn), the
    // labels what is left.
    // The area stands 10 pixels in from the plot's edge past the texts
    // beside it (5 to the texts, 5 between them and the area) on each side.
    // The X axis's last value reaching past the area's right end takes
    // from the room too.
    const int width = rect.right - rect.left;
    int textRoom = width - 20 - static_cast<int>(std::ceil(width * kLeastAreaShare)) -
                   std::max(0, right - (plotArea.right + 5));
    const int columnRoom = textRoom / 2;
    const int firstRoom = width - 20 - static_cast<int>(std::ceil(width * kLeastAreaShare / 2)) -
                          std::max(0, right - (plotArea.right + 5));

    struct Column {
        bool right = false;
        const char* error = nullptr;
        std::vector<std::string> errorLines;  // the error broken to fit the column's height
        int lineHeight = 0;
        double minimum = 0, span = 0;
        std::vector<double> ticks;
        std::vector<std::pair<std::string, Size>> texts;
        int width = 0, textHeight = 0;
    };
    std::vector<Column> columns;
    const int minus = [&] {
        pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
        return pen.Measure("-").cx;
    }();
    auto addColumn = [&](Axis& axis, int V) {
        Column col;
        col.right = (V - 1) / 2 < static_cast<int>(columns.size());
        // Each column shows its own axis's round values: the fractions of
        // another axis would give values such as 0.325 here.
        col.ticks = ValueTicks(axis);
        double minimum = axis.GetMinimum(), maximum = axis.GetMaximum();
        if (col.ticks.size() < 2)
            col.error = kYScaleError;
        else if (!axis.linear && !(minimum > 0.0 && maximum > 0.0))
            col.error = kYLogError;
        else if (!axis.linear) {
            minimum = std::log10(minimum);
            maximum = std::log10(maximum);
        }
        col.minimum = minimum;
        col.span = maximum - minimum;
        if (col.error) {
            // Broken between words into lines side by side where it is
            // longer than the plot area is high (cut at the top of a small
            // histogram), as many as the values' half of the room beside
            // the plot area takes; shortened where that is not enough, left
            // out where even the short form does not fit.
            pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
            col.lineHeight = pen.Measure(col.error).cy;
            // One line at least: the column is then kept where it leaves
            // the plot area its share (at 120 x 90 it had no line at all).
            const int most = std::max(1, (std::max(0, columnRoom - 5) + 1) / (col.lineHeight + 1));
            col.errorLines = FittedMessage(col.error, aboveFoot, most, shedTexts, length);
            col.width = static_cast<int>(col.errorLines.size()) * (col.lineHeight + 1) - 1;
            pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
            if (col.errorLines.empty()) return;
        } else {
            // The values' texts and sizes, measured once: the widest gives
            // the column's width, the tallest the spacing below.
            const std::vector<std::string> texts = TickTexts(axis.linear != 0, minimum, col.span, col.ticks);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const double f = col.ticks[i];
                const std::string& text = texts[i];
                const Size s = pen.Measure(text);
                col.texts.emplace_back(text, s);
                col.width = std::max(col.width, s.cx + (minimum + col.span * f >= 0.0 ? minus : 0));
                col.textHeight = std::max(col.textHeight, s.cy);
            }
        }
        columns.push_back(std::move(col));
    };
    if (!missing) {
        bool drawn = false;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            Curve* curve = curves[i];
            if (!curve->IsVisible() || !curve->showYValues) continue;
            if (sharedY && i > 0) break;
            if ((shedTexts & kShedMoreColumns) && drawn) break;
            if (Axis* axis = curve->GetYAxis()) {
                addColumn(*axis, V);
                drawn = true;
            }
        }
        if (!drawn && (curves.empty() || V == 0) && !yAxes.empty()) addColumn(*yAxes[0], 0);
        // An axis's error message stays where its values are left out: it
        // says why the plot is empty.
        if (shedTexts & kShedYValues)
            columns.erase(std::remove_if(columns.begin(), columns.end(), [](const Column& col) { return !col.error; }),
                          columns.end());
    }

    {
        std::vector<bool> keep(columns.size());
        int used = 0;
        std::size_t next[2] = {0, 0};
        bool full[2] = {false, false};
        while (!full[0] || !full[1])
            for (const bool right : {false, true}) {
                std::size_t& i = next[right];
                while (i < columns.size() && columns[i].right != right) ++i;
                // The first column is kept where it leaves the plot area a
                // quarter of the plot's width (values far from 0 at 120 x 90
                // pushed the area off the picture); the others where they
                // fit the values' share of the room beside the least area.
                if (full[right] || i == columns.size() ||
                    used + columns[i].width + 5 > (used > 0 ? columnRoom : firstRoom)) {
                    full[right] = true;
                    continue;
                }
                used += columns[i].width + 5;
                keep[i++] = true;
            }
        std::vector<Column> kept;
        for (std::size_t i = 0; i < columns.size(); ++i)
            if (keep[i]) kept.push_back(std::move(columns[i]));
        columns = std::move(kept);
        textRoom -= used;
        for (const bool right : {false, true})
            if (std::any_of(labels.begin(), labels.end(), [right](const YLabel& l) { return l.right == right; }) &&
                std::any_of(columns.begin(), columns.end(), [right](const Column& col) { return col.right == right; }))
                textRoom -= kLabelValueGap;
    }
    textRoom = std::max(0, textRoom);
    int needs[2] = {0, 0}, thickness[2] = {0, 0};
    for (const YLabel& l : labels) {
        needs[l.right] += l.size.cy + 1;
        thickness[l.right] = std::max(thickness[l.right], l.size.cy);
    }
    // A side that needs more than its share flows; the other gives it what
    // it leaves.
    int share[2] = {textRoom, 0};
    if (needs[1] > 0) {
        share[0] = std::max(textRoom / 2, textRoom - needs[1]);
        share[1] = std::max(textRoom / 2, textRoom - needs[0]);
    }
    // The height the plot area will have: the same in the measuring pass
    // and the drawing pass, so both lay the labels out alike.
    const int height = std::max(0, rect.bottom - rect.top - 10 - (plotArea.top - top) - (bottom - plotArea.bottom));

    pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
    // The row a column of labels `length` long (colour marks included)
    // starts from, centred on the plot area where it fits beside it, else
    // moved to keep 5 pixels inside the plot's edges.
    auto columnBottom = [&](int length) {
        return std::max(std::min(c + length / 2, rect.bottom - 5), rect.top + 5 + length);
    };
    // Draws a label (or the note, without a curve) reading upwards from row y.
    auto drawLabel = [&](const std::string& text, Curve* curve, bool right, int h, int y) {
        const int x = right ? R - h : L;
        pen.Text(x, y, text);
        const int mid = right ? R - h / 2 : L + h / 2;
        if (curve) pen.Mark(draw::Rect{mid - 2, y + 4, mid + 2, y + 12}, curve->GetLineColor());
        legend.push_back(draw::Rect{x, y - pen.Measure(text).cx, x + h, curve ? y + 12 : y});
    };
    // The width the labels may take past their share, down to the plot
    // area's least third, the left side first.
    int spare = std::max(0, static_cast<int>(std::ceil(width * kLeastAreaShare)) - static_cast<int>(std::ceil(width / 3.0)));
    for (const bool right : {false, true}) {
        std::vector<const YLabel*> side;
        for (const YLabel& l : labels)
            if (l.right == right) side.push_back(&l);
        if (side.empty()) continue;
        auto advance = [&](int h) { (right ? R : L) += right ? -(h + 1) : h + 1; };
        const bool eachFits = std::all_of(side.begin(), side.end(),
                                          [&](const YLabel* l) { return l->apart && l->size.cx + kMarkReach <= alone; });
        if (needs[right] <= share[right] && eachFits) {
            // One label a column, centred on the plot area.
            for (const YLabel* l : side) {
                const int y = std::max(std::min(c + Trunc(l->size.cx / 2), rect.bottom - 5 - kMarkReach), rect.top + 5 + l->size.cx);
                drawLabel(l->text, l->curve, right, l->size.cy, y);
                advance(l->size.cy);
            }
            continue;
        }
        std::vector<int> slots;
        // A name not told apart takes more room than any column has: it
        // and those after it are left out, counted in the note.
        for (const YLabel* l : side)
            slots.push_back(l->apart ? l->size.cx + kMarkReach : std::numeric_limits<int>::max() / 4);
        const int most = std::max(1, share[right] / (thickness[right] + 1));
        const int noteRoom = std::max(height, alone);
        auto noteSlot = [&](std::size_t n, bool shortForm) {
            return length(MoreCurvesNote(n, shortForm, noteRoom, length));
        };
        // First label at the bottom of its column, where a rotated line starts.
        LabelFlow flow = FlowLabels(slots, noteSlot, most, {height, alone});
        std::vector<std::string> texts;
        for (const YLabel* l : side) texts.push_back(l->text);
        // A single column with the note alone: the first name is shortened
        // further, to the room the note leaves it, still apart from the
        // others (two very long names at 160 x 100 showed "2 more" alone).
        if (flow.shown == 0 && most == 1 && side.size() > 1) {
            const int room = alone - kMarkReach - kStackGap - noteSlot(side.size() - 1, true);
            std::vector<std::string> wholes;
            for (const YLabel& l : labels) wholes.push_back(l.whole);
            const ShortenedNames shorter = ShortenedApart(wholes, room, length);
            const std::size_t first = static_cast<std::size_t>(side[0] - labels.data());
            if (room > 0 && shorter.apart[first] && length(shorter.texts[first]) <= room &&
                Readable(shorter.texts[first])) {
                texts[0] = shorter.texts[first];
                slots[0] = length(texts[0]) + kMarkReach;
                flow.shown = 1;
                flow.shortNote = true;
                flow.columns = {{0, 1}};
            }
        }
        // Where the note still stands alone, the labels may take more of the
        // width, down to the plot area's least third, for a column of names
        // beside it.
        if (flow.shown == 0 && !side.empty() && !(shedTexts & kShedWiderLegend)) {
            // One column more, where the spare width pays for it.
            const int wider = most + 1;
            if (spare >= thickness[right] + 1) {
                const LabelFlow more = FlowLabels(slots, noteSlot, wider, {height, alone});
                if (more.shown > 0) {
                    spare -= static_cast<int>(more.columns.size() - flow.columns.size()) * (thickness[right] + 1);
                    flow = more;
                }
            }
        }
        // Where not even the note fits a column reading upwards (a half 50
        // pixels high holds neither "eng...fft" with its mark nor "1 more"),
        // the names stand upright, a line each after its mark, in the
        // labels' share of the width: as many as the plot's height holds,
        // the note of those left out on the last line.
        if (flow.columns.empty()) {
            draw::LOGFONT upright = fontDescriptions[kVerticalLabelFont];
            upright.lfEscapement = upright.lfOrientation = 0;
            const draw::HGDIOBJ font = draw::CreateFontIndirect(upright);
            pen.Use(font, upright, labelColor);
            const int lineHeight = thickness[right];
            const std::size_t lines = static_cast<std::size_t>(std::max(0, (alone + 1) / (lineHeight + 1)));
            const int room = share[right] - kUprightMark;
            std::vector<std::string> wholes;
            for (const YLabel* l : side) wholes.push_back(l->whole);
            const ShortenedNames names = ShortenedApart(wholes, room, length);
            std::size_t count = 0;
            while (count < side.size() && count < lines && names.apart[count] && Readable(names.texts[count]) &&
                   length(names.texts[count]) <= room)
                ++count;
            std::string note;
            if (count < side.size()) {
                if (count == lines && count > 0) --count;
                note = MoreCurvesNote(side.size() - count, false, share[right], length);
                if (count >= lines || length(note) > share[right]) note.clear();
            }
            const int used = static_cast<int>(count) + (note.empty() ? 0 : 1);
            int widest = 0;
            for (std::size_t i = 0; i < count; ++i) widest = std::max(widest, kUprightMark + length(names.texts[i]));
            if (!note.empty()) widest = std::max(widest, length(note));
            if (used > 0) {
                const int height = used * (lineHeight + 1) - 1;
                int y = std::max(std::min(c - height / 2, rect.bottom - 5 - height), rect.top + 5);
                const int x = right ? R - widest : L;
                for (std::size_t i = 0; i < count; ++i, y += lineHeight + 1) {
                    const int markTop = y + (lineHeight - 8) / 2;
                    pen.Mark(draw::Rect{x, markTop, x + 4, markTop + 8}, side[i]->curve->GetLineColor());
                    pen.Text(x + kUprightMark, y, names.texts[i]);
                    legend.push_back(draw::Rect{x, y, x + kUprightMark + length(names.texts[i]), y + lineHeight});
                }
                if (!note.empty()) {
                    pen.Text(x, y, note);
                    legend.push_back(draw::Rect{x, y, x + length(note), y + lineHeight});
                }
                (right ? R : L) += right ? -(widest + 1) : widest + 1;
            }
            pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
            continue;
        }
        const std::string note = MoreCurvesNote(side.size() - flow.shown, flow.shortNote, noteRoom, length);
        const Size noteSize = pen.Measure(note);
        for (const std::vector<std::size_t>& column : flow.columns) {
            int total = -kStackGap, h = 0;
            for (std::size_t i : column) {
                const bool isNote = i == flow.shown;
                total += (isNote ? noteSize.cx : slots[i]) + kStackGap;
                h = std::max(h, isNote ? noteSize.cy : side[i]->size.cy);
            }
            int slotBottom = columnBottom(total);
            for (std::size_t i : column) {
                if (i == flow.shown) {
                    drawLabel(note, nullptr, right, h, slotBottom);
                    break;
                }
                drawLabel(texts[i], side[i]->curve, right, h, slotBottom - kMarkReach);
                slotBottom -= slots[i] + kStackGap;
            }
            advance(h);
        }
    }
    // The value columns keep from the labels the space the label columns
    // keep among themselves (a label's letters stood a pixel from "-10000").
    for (const bool right : {false, true}) {
        const bool labelled = std::any_of(labels.begin(), labels.end(), [right](const YLabel& l) { return l.right == right; });
        const bool valued = std::any_of(columns.begin(), columns.end(), [right](const Column& col) { return col.right == right; });
        if (labelled && valued) (right ? R : L) += right ? -kLabelValueGap : kLabelValueGap;
    }
    if (missing) {
        left = std::min(left, rect.left - 5);
        right = std::max(right, rect.right + 5);
        return;
    }

    pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
    for (const Column& col : columns) {
        if (col.error) {
            pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
            const int x = col.right ? R - col.width : L;
            for (std::size_t i = 0; i < col.errorLines.size(); ++i)
                pen.Text(x + static_cast<int>(i) * (col.lineHeight + 1), plotArea.bottom, col.errorLines[i]);
            if (col.right)
                R -= col.width + 5;
            else
                L += col.width + 5;
            pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
            continue;
        }
        const int m = col.width;
        const int H = plotArea.bottom - plotArea.top;
        const int y0 = plotArea.bottom - Trunc(H * col.ticks[0]);
        const double step = H * (col.ticks[1] - col.ticks[0]);
        // Values closer than 10 pixels to the one below are skipped at a
        // fixed stride worked out on the unrounded step: testing each
        // truncated row instead drops every other value at random when the
        // step is within a pixel of the limit (-40, -30, -10 without -20).
        std::size_t stride = 1;
        while (step > 0.0 && stride < col.ticks.size() && stride * step < col.textHeight + 10) ++stride;
        for (std::size_t i = 0; i < col.ticks.size(); ++i) {
            const auto& [text, s] = col.texts[i];
            const int y = Trunc(y0 - i * step - s.cy / 2);
            if (i % stride == 0 && y < rect.bottom - 10) {
                const bool positive = col.minimum + col.span * col.ticks[i] >= 0.0;
                pen.Text(col.right ? R - m + (positive ? minus : 0) : L + m - s.cx, y, text);
            }
            bottom = std::max(bottom, y);
            if (y < top) top = y - 2;
        }
        if (col.right)
            R -= m + 5;
        else
            L += m + 5;
    }

    left = plotArea.left - (L - rect.left);
    // The area stands 10 pixels from the left value column; an X value
    // reaching further than 7 of them under it ("0.01" of a logarithmic
    // axis) moves the area on, so the two keep 3 pixels apart.
    // Without a value column, the area stands 5 pixels from the labels, and
    // the X value moves it on where it reaches more than 2 of them (a late
    // run's "999996" ran over a colour mark at 120 x 90).
    if (std::any_of(columns.begin(), columns.end(), [](const Column& col) { return !col.right; }))
        left -= std::max(0, xValuesReach - 7);
    else if (std::any_of(labels.begin(), labels.end(), [](const YLabel& l) { return !l.right; }))
        left -= std::max(0, xValuesReach - 2);
    // The area ends 5 pixels before the texts on its right; the X axis's
    // end value reaching more than 2 of them moves it on, so that the value
    // keeps 3 pixels from them (its "14" stood a pixel from a right
    // column's "-10000", or from a name there).
    const bool rightTexts = R < rect.right - 5;
    right = std::max(right, plotArea.right - R + rect.right + (rightTexts ? std::max(0, xValuesReachRight - 2) : 0));
}



