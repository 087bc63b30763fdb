// The layout of a graph: title, X values and label, rotated Y labels with
// a colour mark per curve, Y value columns; the plot area is fitted so that
// all of them stay inside the plot rectangle.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw/text.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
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

// The text of a tick value: zero snapped on linear axes, decades on
// logarithmic ones.
std::string ValueText(bool linear, double minimum, double span, double f)
{
    double v = minimum + span * f;
    if (linear) {
        if (std::fabs(v) < span * 1e-8) v = 0.0;
    } else {
        v = std::pow(10.0, v);
    }
    return FormatG(v);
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

}  // namespace

void GraphPlot::Layout(draw::Rect& A, DeviceContext& target, const DeviceContext* reference)
{
    const DeviceContext& ref = reference ? *reference : target;
    target.SetBkMode(draw::TRANSPARENT);
    int left = A.left, right = A.right, top = A.top, bottom = A.bottom;
    {
        TextPen pen(target, ref, drawTexts != 0);
        if (showTitle && !title.empty()) {
            pen.Use(fonts[kTitleFont], fontDescriptions[kTitleFont], titleColor);
            const Size s = pen.Measure(title);
            top = std::min(top, plotArea.top - s.cy - 5);
            int x = plotArea.left;
            if (titlePosition == 1) x = plotArea.left + (plotArea.right - plotArea.left - s.cx) / 2;
            if (titlePosition == 2) x = plotArea.right - s.cx;
            pen.Text(x, top, title);
        }
    }
    XTexts(A, target, ref, left, right, bottom);
    YTexts(target, ref, left, right, top, bottom);

    const draw::Rect& P = rect;
    if (A.left + (P.left + 5 - left) <= A.right) A.left += P.left + 5 - left;
    if (right >= P.right - 5) A.right -= right - (P.right - 5);
    if (A.top + (P.top + 10 - top) <= A.bottom) A.top += P.top + 10 - top;
    if (A.bottom + (P.bottom - bottom) >= A.top) A.bottom += P.bottom - bottom;
    target.SetBkMode(draw::OPAQUE);
}

void GraphPlot::XTexts(const draw::Rect&, DeviceContext& dc, const DeviceContext& ref, int& left, int& right,
                       int& bottom)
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
            pen.Text(plotArea.left, bottom, kXLogError);
            bottom += s.cy + 10;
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
    const int h = pen.Measure(ValueText(linear, minimum, span, ticks[0])).cy;
    bottom = plotArea.bottom + h / 4;
    const int W = plotArea.right - plotArea.left;
    const int x0 = plotArea.left + Trunc(W * ticks[0]);
    const double step = W * (ticks[1] - ticks[0]);
    if (showXValues) {
        int lastRight = -5;
        int x = 0, w = 0;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const std::string text = ValueText(linear, minimum, span, ticks[i]);
            w = pen.Measure(text).cx;
            x = Trunc(i * step + x0 - w / 2);
            if (x < left) left = x - 5;
            if (x > lastRight + 5) {
                pen.Text(x, bottom, text);
                lastRight = x + w;
            }
        }
        right = x + w;
        bottom += h;
    }
    pen.Use(fonts[kLabelFont], fontDescriptions[kLabelFont], labelColor);
    Curve* first = GetFirstCurve();
    const std::string label = WithUnit(axis.GetLabel(), first ? first->GetXData() : nullptr);
    if (!label.empty()) {
        const Size s = pen.Measure(label);
        pen.Text(plotArea.left + (plotArea.right - plotArea.left) / 2 - s.cx / 2, bottom, label);
        bottom += s.cy + 2;
    }
}

void GraphPlot::YTexts(DeviceContext& dc, const DeviceContext& ref, int& left, int& right, int& top, int& bottom)
{
    int V = 0;
    for (Curve* c : curves) V += c->IsVisible();
    int L = rect.left + 5, R = rect.right - 5;
    const int c = plotArea.top + (plotArea.bottom - plotArea.top) / 2;
    TextPen pen(dc, ref, drawTexts != 0);
    pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);

    int k = 0;
    auto placeLabel = [&](Axis& axis, Curve* curve, int V) {
        const std::string text = WithUnit(axis.GetLabel(), curve ? curve->GetYData() : nullptr);
        if (text.empty()) return;
        const Size s = pen.Measure(text);
        const int w = s.cx, h = s.cy;
        const int y = c + Trunc(w / 2);
        if (sharedY || (V - 1) / 2 >= k) {
            pen.Text(L, y, text);
            if (curve) pen.Mark(draw::Rect{L + h / 2 - 2, y + 4, L + h / 2 + 2, y + 12}, curve->GetLineColor());
            L += h + 1;
        } else {
            pen.Text(R - h, y, text);
            if (curve) pen.Mark(draw::Rect{R - h / 2 - 2, y + 4, R - h / 2 + 2, y + 12}, curve->GetLineColor());
            R -= h + 1;
        }
        ++k;
    };
    auto missingAxis = [&]() {
        left = std::min(left, rect.left - 5);
        right = std::max(right, rect.right + 5);
    };
    if (curves.empty()) {
        if (yAxes.empty()) return missingAxis();
        placeLabel(*yAxes[0], nullptr, 0);
    } else {
        for (Curve* curve : curves) {
            if (!curve->IsVisible() && curves.size() > 1) continue;
            Axis* axis = curve->GetYAxis();
            if (!axis) return missingAxis();
            placeLabel(*axis, curve, V);
        }
    }

    int columns = 0;
    auto column = [&](Axis& axis, int V) {
        // Each column shows its own axis's round values: the fractions of
        // another axis would give values such as 0.325 here.
        const std::vector<double> ticks = ValueTicks(axis);
        double minimum = axis.GetMinimum(), maximum = axis.GetMaximum();
        const char* error = nullptr;
        if (ticks.size() < 2)
            error = kYScaleError;
        else if (!axis.linear && !(minimum > 0.0 && maximum > 0.0))
            error = kYLogError;
        else if (!axis.linear) {
            minimum = std::log10(minimum);
            maximum = std::log10(maximum);
        }
        const double span = maximum - minimum;
        const bool rightSide = (V - 1) / 2 < columns;
        ++columns;
        if (error) {
            pen.Use(fonts[kVerticalLabelFont], fontDescriptions[kVerticalLabelFont], labelColor);
            const int h = pen.Measure(error).cy;
            if (rightSide) {
                pen.Text(R - h, plotArea.bottom, error);
                R -= h + 5;
            } else {
                pen.Text(L, plotArea.bottom, error);
                L += h + 5;
            }
            pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
            return;
        }
        const bool linear = axis.linear != 0;
        const int minus = pen.Measure("-").cx;
        // The values' texts and sizes, measured once: the widest gives the
        // column's width, the tallest the spacing below.
        std::vector<std::pair<std::string, Size>> texts;
        int m = 0, textHeight = 0;
        for (double f : ticks) {
            const std::string text = ValueText(linear, minimum, span, f);
            const Size s = pen.Measure(text);
            texts.emplace_back(text, s);
            m = std::max(m, s.cx + (minimum + span * f >= 0.0 ? minus : 0));
            textHeight = std::max(textHeight, s.cy);
        }
        const int H = plotArea.bottom - plotArea.top;
        const int y0 = plotArea.bottom - Trunc(H * ticks[0]);
        const double step = H * (ticks[1] - ticks[0]);
        // Values closer than 10 pixels to the one below are skipped at a
        // fixed stride worked out on the unrounded step: testing each
        // truncated row instead drops every other value at random when the
        // step is within a pixel of the limit (-40, -30, -10 without -20).
        std::size_t stride = 1;
        while (step > 0.0 && stride < ticks.size() && stride * step < textHeight + 10) ++stride;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const auto& [text, s] = texts[i];
            const int y = Trunc(y0 - i * step - s.cy / 2);
            if (i % stride == 0 && y < rect.bottom - 10) {
                const bool positive = minimum + span * ticks[i] >= 0.0;
                pen.Text(rightSide ? R - m + (positive ? minus : 0) : L + m - s.cx, y, text);
            }
            bottom = std::max(bottom, y);
            if (y < top) top = y - 2;
        }
        if (rightSide)
            R -= m + 5;
        else
            L += m + 5;
    };

    pen.Use(fonts[kValuesFont], fontDescriptions[kValuesFont], valuesColor);
    bool drawn = false;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        Curve* curve = curves[i];
        if (!curve->IsVisible() || !curve->showYValues) continue;
        if (sharedY && i > 0) break;
        if (Axis* axis = curve->GetYAxis()) {
            column(*axis, V);
            drawn = true;
        }
    }
    if (!drawn && (curves.empty() || V == 0) && !yAxes.empty()) column(*yAxes[0], 0);

    left = plotArea.left - (L - rect.left);
    right = std::max(right, plotArea.right - R + rect.right);
}
