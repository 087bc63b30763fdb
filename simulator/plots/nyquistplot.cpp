// The Nyquist diagram: unit circle, modulus-margin circles and markers.
#include "simulator/plots/nyquistplot.h"

#include <cmath>
#include <vector>

#include "simulator/plots/axis.h"
#include "simulator/plots/grid.h"

// The zeros fill the magnitude and phase that the Nichols chart reads. Here Draw works out the
// dot's place from the margin alone.
void NyquistPlot::AddGainMarginMarker(double margin, double frequency) { markers.gain.push_back({margin, 0, 0, frequency}); }

void NyquistPlot::AddPhaseMarginMarker(double margin, double real, double imaginary, double frequency)
{
    markers.phase.push_back({margin, 0, 0, real, imaginary, frequency});
}

void NyquistPlot::AddModulusMarginMarker(double margin, double real, double imaginary, double frequency)
{
    markers.modulus.push_back({margin, 0, 0, real, imaginary, frequency});
}

std::vector<draw::Rect> NyquistPlot::CircleBoxes(const Axis& x, const Axis& y) const
{
    std::vector<draw::Rect> boxes;
    auto circle = [&](double cx, double r) {
        // The pixel row grows downwards, so the box's top comes from +r and its bottom from -r.
        // Each axis scales by itself, so a circle becomes an ellipse on screen when the scales
        // differ.
        boxes.push_back({MapX(plotArea, x, cx - r, false), MapY(plotArea, y, r, false), MapX(plotArea, x, cx + r, false),
                         MapY(plotArea, y, -r, false)});
    };
    circle(0, 1);
    for (const auto& m : markers.modulus) {
        // Limits included; a point that is not a number has no circle.
        if (!(m.real >= x.GetMinimum() && m.real <= x.GetMaximum() && m.imaginary >= y.GetMinimum() &&
              m.imaginary <= y.GetMaximum()))
            continue;
        // The radius is the distance from -1 to the marker's point, so the circle passes through
        // the dot: a point at (-0.5, 0.5) gives hypot(0.5, 0.5), about 0.71.
        circle(-1, std::hypot(m.real + 1, m.imaginary));
    }
    return boxes;
}

void NyquistPlot::DrawGrid(draw::DeviceContext& dc, const draw::DeviceContext* reference)
{
    GraphPlot::DrawGrid(dc, reference);
    Axis *x, *y;
    if (!MarkerAxes(x, y)) return;
    // The circles may reach past the axes' limits; the clip keeps them inside the plot area.
    AreaClip clip(dc, reference, plotArea);
    dc.SetBkMode(draw::TRANSPARENT);
    draw::HGDIOBJ oldPen = dc.SelectObject(draw::CreatePen(draw::PS_DOT, 1, grid->GetGridColor()));
    // Ellipse fills its inside with the current brush. The null brush leaves the grid drawn just
    // before visible within the circles.
    draw::HGDIOBJ oldBrush = dc.SelectStockObject(draw::NULL_BRUSH);
    for (const draw::Rect& r : CircleBoxes(*x, *y)) dc.Ellipse(r.left, r.top, r.right, r.bottom);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SetBkMode(draw::OPAQUE);
}

void NyquistPlot::Draw(draw::DeviceContext& target, const draw::DeviceContext* reference, int layout)
{
    GraphPlot::Draw(target, reference, layout);
    Axis *x, *y;
    if (!MarkerAxes(x, y)) return;
    AreaClip clip(target, reference, plotArea);
    MarkerPainter painter(target, reference, markerFont, plotArea);
    // Labels keep off the curve and the axes, and off the circles where a
    // place next to their dot allows.
    KeepLabelsOffGraph(painter);
    // The same boxes as in DrawGrid, so the labels avoid exactly the circles that were drawn.
    for (const draw::Rect& r : CircleBoxes(*x, *y)) painter.PreferOffEllipse(r);
    auto mark = [&](double re, double im, const char* format, double margin, double frequency) {
        painter.MarkerWithin(*x, re, false, *y, im, false, FormatLabel(format, margin, frequency));
    };
    // The curve crosses the negative real axis at -1 / margin, so a margin of 2 puts the dot at
    // -0.5. A margin of 0 takes a huge finite negative value instead of a division by zero.
    for (const auto& m : markers.gain)
        mark(m.margin == 0 ? -1e308 : -1 / m.margin, 0, "GM = %lg; freq = %lg", m.margin, m.frequency);
    for (const auto& m : markers.phase) mark(m.real, m.imaginary, "PM = %lg; freq = %lg", m.margin, m.frequency);
    for (const auto& m : markers.modulus) mark(m.real, m.imaginary, "MM = %lg; freq = %lg", m.margin, m.frequency);
    painter.DrawMarkers();
}
