/*
 * Keeps the shown range of a plot axis, fits it to data, moves it by zooming and panning, and
 * derives tick positions from it. Data enters through AutoRangeAddValue or SetAutoRange, which
 * widens the recorded data bounds and then refits the range as the scaling mode allows. Zooming
 * saves the old range in one of two histories, from which ZoomOut, UndoZoomOut and ZoomNormal
 * bring it back. On a decade axis the same arithmetic runs on base-10 exponents and needs both
 * bounds positive. The ticks do not follow a range change until ComputeTicks runs again.
 */
#include "simulator/plots/axis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "simulator/plots/plottext.h"

namespace {

constexpr double kHuge = 1.7976931348623158e307;  // a tenth of the largest double
constexpr double kTiny = 2.2250738585072014e-307;
constexpr double kStepFloor = 2.2250738585072014e-308;

double ClampRange(double v)
{
    // The comparison is negated so that NaN, which fails it too, lands on -1e300 instead of
    // passing through.
    if (!(v >= -1e300)) return -1e300;
    return std::min(v, 1e300);
}

double ClampHuge(double v)
{
    if (std::isnan(v)) return -kHuge;
    return std::clamp(v, -kHuge, kHuge);
}

// Zero has no logarithm, so it counts as magnitude 0, the same as 1.
double Magnitude(double v) { return v == 0.0 ? 0.0 : std::log10(std::fabs(v)); }

}  // namespace

void Axis::SetMinimum(double value)
{
    minimum = ClampRange(value);
    if (minimum > maximum) maximum = minimum;
}

void Axis::SetMaximum(double value)
{
    maximum = ClampRange(value);
    if (minimum > maximum) minimum = maximum;
}

void Axis::ClearZoomStacks()
{
    zoomIn.clear();
    zoomOut.clear();
}

void Axis::PushCurrentRange()
{
    if (!(minimum < maximum)) return;
    // Saves into the history already in use, or the zoom-in one when both are empty, so that the
    // two never hold entries together.
    auto& history = zoomOut.empty() ? zoomIn : zoomOut;
    history.insert(history.begin(), Range{minimum, maximum});
}

void Axis::ZoomInFraction(double low, double high)
{
    const double span = maximum - minimum;
    if (span == 0.0) return;
    double newMin, newMax;
    if (linear) {
        newMin = minimum + span * low;
        newMax = minimum + span * high;
    } else {
        if (!LogUsable()) return;
        const double l0 = std::log10(minimum);
        const double ls = std::log10(maximum) - l0;
        newMin = std::pow(10.0, l0 + low * ls);
        newMax = std::pow(10.0, l0 + high * ls);
    }
    // Bounds that format to the same text could not be told apart, so such a deep zoom is refused
    // before either history changes.
    if (FormatG(newMin) == FormatG(newMax)) return;
    Range back{minimum, maximum};
    // After zoom-outs the way back leads to the oldest saved range, the one from before the first
    // zoom-out; the steps between are dropped.
    if (!zoomOut.empty()) {
        back = zoomOut.back();
        zoomOut.clear();
    }
    zoomIn.insert(zoomIn.begin(), back);
    minimum = newMin;
    maximum = newMax;
}

void Axis::ZoomOut()
{
    // Zoom-ins are undone first, one at a time. With none left the range grows by a quarter of its
    // span at each end: 0..10 becomes -2.5..12.5, and on a decade axis 1..10000 becomes
    // 0.1..100000.
    if (!zoomIn.empty()) {
        Apply(zoomIn.front());
        zoomIn.erase(zoomIn.begin());
        return;
    }
    if (maximum == minimum) return;
    double newMin, newMax;
    if (linear) {
        const double span = maximum - minimum;
        newMin = minimum - span / 4;
        newMax = minimum + 1.25 * span;
    } else {
        if (!LogUsable()) return;
        const double l0 = std::log10(minimum);
        const double ls = std::log10(maximum) - l0;
        newMin = std::pow(10.0, l0 - ls / 4);
        newMax = std::pow(10.0, l0 + 1.25 * ls);
    }
    zoomOut.insert(zoomOut.begin(), Range{minimum, maximum});
    minimum = newMin;
    maximum = newMax;
}

void Axis::UndoZoomOut(double)
{
    if (zoomOut.empty()) return;
    Apply(zoomOut.front());
    zoomOut.erase(zoomOut.begin());
}

void Axis::ZoomNormal()
{
    // The last entry is the oldest, so this skips all steps between.
    if (!zoomOut.empty())
        Apply(zoomOut.back());
    else if (!zoomIn.empty())
        Apply(zoomIn.back());
    ClearZoomStacks();
}

void Axis::Pan(double fraction)
{
    // The negated test refuses NaN as well. A fraction of 0.5 moves 0..10 to 5..15, and a decade
    // axis from 1..100 to 10..1000.
    if (!(fraction >= -1.0 && fraction <= 1.0) || maximum == minimum) return;
    if (linear) {
        const double shift = fraction * (maximum - minimum);
        minimum += shift;
        maximum += shift;
        return;
    }
    if (!LogUsable()) return;
    const double l0 = std::log10(minimum);
    const double l1 = std::log10(maximum);
    const double shift = fraction * (l1 - l0);
    minimum = std::pow(10.0, l0 + shift);
    maximum = std::pow(10.0, l1 + shift);
}

void Axis::SetFractionRange(double a, double b)
{
    if (a == b) return;
    zoomIn.insert(zoomIn.begin(), Range{minimum, maximum});
    zoomOut.clear();
    const int kept = scaling;
    // Post makes SetAutoRange refit even when the axis is Manual, and lets the range shrink, which
    // Automatic would not.
    scaling = Post;
    SetAutoRange(dataMinimum, dataMaximum);
    scaling = kept;
    if (linear) {
        // The fitted range must fill the part from a to b of the new one. With a fit of 0..10, a =
        // 0.5 and b = 1, the length is 20 and the axis runs from -10 to 10.
        const double length = (maximum - minimum) / (b - a);
        minimum = minimum - a * length;
        maximum = minimum + length;
        return;
    }
    if (!LogUsable()) return;
    const double l0 = std::log10(minimum);
    const double length = (std::log10(maximum) - l0) / (b - a);
    const double bottom = l0 - a * length;
    minimum = std::pow(10.0, bottom);
    maximum = std::pow(10.0, bottom + length);
}

namespace {

// The 1-2-5 rule: tick values of (a, b) as fractions of b - a.
void LinearTicks(double a, double b, std::vector<double>& ticks)
{
    const double span = b - a;
    if (!(span > 0.0)) return;
    double f;
    if (span <= 10.0) {
        f = 10.0;
        while (f * span < 10.0 && f < 1.7976931348623158e307) f *= 10.0;
        f /= 10.0;
    } else {
        f = 0.1;
        while (f * span > 10.0 && f > 2.2250738585072014e-307) f *= 0.1;
    }
    // The power of ten f has brought the span to between 1 and 10. A span of 30 gives f = 0.1 and
    // 3, so the step is 5; a span of 15 gives 1.5 and a step of 2.
    const double scaled = f * span;
    double step;
    if (scaled < 2.0)
        step = 1.0 / (5.0 * f);
    else if (scaled < 5.0)
        step = 1.0 / (2.0 * f);
    else
        step = 1.0 / f;
    // A bound on a multiple of the step divides into a whole number only up
    // to rounding (0.7 / 0.1 is 6.9999999999999991), which must not cost
    // the tick at that bound.
    constexpr double kSlack = 1e-9;
    const double A = a / step;
    const double B = b / step;
    double index = std::floor(A - 1.0);
    // Moves up to the first multiple inside the range. The limits here and below end the loops
    // even where the index is so large that adding 1 no longer changes it.
    for (int raises = 0; index < A - kSlack && raises < 20; ++raises) index += 1.0;
    for (int n = 0; index <= B + kSlack && n < 100; ++n, index += 1.0) ticks.push_back((index * step - a) / span);
}

}  // namespace

void Axis::ComputeTicks()
{
    ticks.clear();
    if (!(minimum < maximum)) return;
    double a = minimum, b = maximum;
    if (!linear) {
        if (!LogUsable()) return;
        const double lo = std::log10(minimum), hi = std::log10(maximum);
        const double span = hi - lo;
        // Ticks go on whole decades: 1..1000 gets them at 0, 1/3 and 2/3, none at the upper bound
        // itself. A range like 5..60 holds just one decade, so it falls back to the 1-2-5 rule on
        // the exponents.
        if (span > 1.0 && span < 10.0) {
            for (double d = std::ceil(lo); d < hi; d += 1.0) ticks.push_back((d - lo) / span);
            if (ticks.size() >= 2) return;
            ticks.clear();
        }
        a = lo;
        b = hi;
    }
    LinearTicks(a, b, ticks);
}

void Axis::GetTicks(std::vector<double>& out)
{
    ComputeTicks();
    out.insert(out.end(), ticks.begin(), ticks.end());
}

void Axis::SetAutoRange(double lower, double upper)
{
    lower = ClampHuge(lower);
    upper = ClampHuge(upper);
    if (!rangeStarted) {
        dataMinimum = lower;
        dataMaximum = upper;
        rangeStarted = 1;
    } else {
        dataMinimum = std::min(dataMinimum, lower);
        dataMaximum = std::max(dataMaximum, upper);
    }
    // The data bounds are recorded even under Manual, so that a later refit can use them.
    if (scaling == Manual) return;

    double a = dataMinimum, b = dataMaximum;
    if (!linear) {
        if (dataMinimum <= 0.0 || dataMaximum <= 0.0) {
            minimum = dataMinimum;
            maximum = dataMaximum;
            return;
        }
        a = std::log10(dataMinimum);
        b = std::log10(dataMaximum);
    }
    auto out = [this](double v) { return linear ? v : std::pow(10.0, v); };

    double d = std::fabs(b - a);
    const double ma = Magnitude(a), mb = Magnitude(b), md = Magnitude(d);
    const bool degenerate = !(d > kTiny) || std::fabs(ma - mb) > 15 || std::fabs(ma - md) > 15 ||
                            std::fabs(mb - md) > 15;
    double bottom = a, top = b;
    // A single value, or numbers too many orders of magnitude apart for a double's digits, gets
    // whole-number bounds: 5..5 becomes 4..6.
    if (degenerate) {
        bottom = std::floor(a - 1.0);
        top = std::floor(b + 1.0);
        d = top - bottom;
    }

    if (scaling == ClipToBounds) {
        if (a == b) {
            minimum = out(a - 1.0);
            maximum = out(b + 1.0);
        } else {
            minimum = out(a);
            maximum = out(b);
        }
        return;
    }

    if (d != 0.0) {
        d = std::clamp(d, kTiny, kHuge);
        // Finds a length of 1, 2 or 5 times a power of ten, with the top rounded up to a tenth of
        // it, that puts the bottom below the data. Data 0..7 tries 1, 2, 5, then 10, which gives
        // -3..7; sliding by tenths then evens the margins to -2..8.
        int e = static_cast<int>(std::trunc(std::log10(d)));
        if (e <= 0) --e;
        const double r = d / std::pow(10.0, e);
        static constexpr int kMultipliers[3] = {1, 2, 5};
        int m;
        if (r <= 1.0)
            m = 0;
        else if (r <= 2.0)
            m = 1;
        else if (r <= 5.0)
            m = 2;
        else {
            m = 0;
            ++e;
        }
        double s = 0.0;
        for (int guard = 0; guard < 2000; ++guard) {
            const double candidate = kMultipliers[m] * std::pow(10.0, e);
            if (!(candidate > kStepFloor)) break;
            s = candidate;
            const double tenth = s / 10.0;
            top = std::ceil(b / tenth) * tenth;
            bottom = top - s;
            if (bottom < a) break;
            if (++m == 3) {
                m = 0;
                ++e;
            }
        }
        const double tenth = s / 10.0;
        // Past 1e15 tenths a shift of one tenth comes close to a double's resolution, so the range
        // stays unshifted.
        if (tenth > 0.0 && std::fabs(bottom / tenth) < 1e15 && std::fabs(top / tenth) < 1e15) {
            for (int guard = 0; guard < 100 && (a - bottom) - (top - b) > tenth; ++guard) {
                bottom += tenth;
                top += tenth;
            }
        }
    }

    if (scaling == Automatic) {
        // A bound moves only when data lies beyond it, so this mode never narrows the range.
        if (minimum > out(a)) minimum = out(bottom);
        if (out(b) > maximum) maximum = out(top);
    } else {
        minimum = out(bottom);
        maximum = out(top);
    }

    // A range without width could not be drawn or zoomed: 0 becomes 0..10, 50 becomes 5..50 and
    // -50 becomes -50..-5.
    if (minimum == maximum) {
        const double v = minimum;
        if (v == 0.0) {
            minimum = 0.0;
            maximum = 10.0;
        } else if (v > 0.0) {
            minimum = 0.1 * v;
        } else {
            maximum = 0.1 * v;
        }
    }
}

void Axis::AutoRangeAddValue(double value)
{
    value = ClampHuge(value);
    if (!rangeStarted) {
        rangeStarted = 1;
        if (value == 0.0) {
            minimum = -1.0;
            maximum = 1.0;
        } else {
            minimum = value < 0.0 ? 0.9 * value : 1.1 * value;
        }
        dataMinimum = dataMaximum = value;
        return;
    }
    if (value >= minimum && value <= maximum) return;
    if (value < minimum)
        SetAutoRange(value, dataMaximum);
    else
        SetAutoRange(dataMinimum, value);
}

void Axis::Write(PlotTextWriter& out) const
{
    out.Double("Minimum", minimum);
    out.Double("Maximum", maximum);
    out.Int("Linear", linear);
    out.Int("Scaling", (scaling == Manual || scaling == Automatic || scaling == ClipToBounds) ? scaling : Post);
    out.Quoted("Label", label);
}

void Axis::Read(PlotTextReader& in)
{
    double v;
    // A key that is not read leaves its field as it was.
    if (in.KeyDouble("Minimum", v)) minimum = v;
    if (in.KeyDouble("Maximum", v)) maximum = v;
    int flag;
    if (in.KeyInt("Linear", flag)) linear = flag;
    if (in.KeyInt("Scaling", flag)) scaling = (flag == Manual || flag == Automatic || flag == ClipToBounds) ? flag : Post;
    std::string text;
    if (in.KeyQuoted("Label", text)) label = text;
}
