/*
 * Paints small dialog pictures in code: a wizard's side panel, a units icon and a diagram of
 * sample events. Each function lays shapes on a Canvas from back to front, later shapes covering
 * earlier ones, and finally calls Picture, which averages the fine cells into pixels. Positions
 * are given in picture pixels and may be fractional, which the finer grid turns into soft edges.
 * The caller's face colour matters only where a pixel is partly covered.
 */
#include "platform/ui/illustrations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace ui {

namespace {

// A picture drawn smooth: shapes are laid on a canvas four times finer in
// each direction, which is then averaged down to the picture's pixels.
class Canvas {
public:
    // A picture of 32 by 32 pixels works on 128 by 128 cells.
    Canvas(int width, int height) : width_(width), height_(height), fine_(width * kFine, height * kFine) {}

    // A rectangle in picture pixels; colours top to bottom.
    void Fill(double left, double top, double right, double bottom, COLORREF topColour, COLORREF bottomColour,
              double alpha = 1.0)
    {
        // Edges snap to the nearest quarter of a pixel, so 1.1 becomes cell 4. The right and
        // bottom cells are left out, so rectangles sharing an edge neither overlap nor leave a
        // gap.
        const int x0 = ToFine(left), x1 = ToFine(right), y0 = ToFine(top), y1 = ToFine(bottom);
        for (int y = std::max(0, y0); y < std::min(fine_.height, y1); ++y) {
            // Runs from 0 in the first row to 1 in the last. It is measured from the unclipped
            // top, so a rectangle reaching off the canvas keeps its shading. A single row takes
            // the top colour, which also avoids dividing by zero.
            const double t = y1 - y0 > 1 ? static_cast<double>(y - y0) / (y1 - y0 - 1) : 0.0;
            const COLORREF c = Mix(topColour, bottomColour, t);
            for (int x = std::max(0, x0); x < std::min(fine_.width, x1); ++x) fine_.Lay(x, y, c, alpha);
        }
    }
    void Fill(double left, double top, double right, double bottom, COLORREF colour, double alpha = 1.0)
    {
        Fill(left, top, right, bottom, colour, colour, alpha);
    }

    // A line of the given width through the points, in picture pixels.
    void Stroke(const std::vector<std::pair<double, double>>& points, double width, COLORREF colour)
    {
        // Half the line's width in cells: a width of 1.4 gives 2.8.
        const double radius = width * kFine / 2.0;
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const double ax = points[i].first * kFine, ay = points[i].second * kFine;
            const double bx = points[i + 1].first * kFine, by = points[i + 1].second * kFine;
            const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - radius));
            const int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + radius));
            const int y0 = static_cast<int>(std::floor(std::min(ay, by) - radius));
            const int y1 = static_cast<int>(std::ceil(std::max(ay, by) + radius));
            const double dx = bx - ax, dy = by - ay, length2 = dx * dx + dy * dy;
            for (int y = std::max(0, y0); y <= std::min(fine_.height - 1, y1); ++y)
                for (int x = std::max(0, x0); x <= std::min(fine_.width - 1, x1); ++x) {
                    const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                    // The place along the segment nearest to the cell's centre. Clamping rounds
                    // the ends and joins: for a segment from (0,0) to (8,0) and a centre at
                    // (10,1), 80/64 becomes 1, leaving a distance squared of 5, which a radius of
                    // 2.8 still covers. A segment of no length becomes a dot.
                    const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                    const double ex = px - t * dx, ey = py - t * dy;
                    if (ex * ex + ey * ey <= radius * radius) fine_.Set(x, y, colour);
                }
        }
    }

    void Disc(double cx, double cy, double r, COLORREF colour)
    {
        const double fx = cx * kFine, fy = cy * kFine, fr = r * kFine;
        // The box is one cell wider on each side to make up for rounding; the distance test below
        // decides which cells are painted.
        for (int y = std::max(0, ToFine(cy - r) - 1); y <= std::min(fine_.height - 1, ToFine(cy + r) + 1); ++y)
            for (int x = std::max(0, ToFine(cx - r) - 1); x <= std::min(fine_.width - 1, ToFine(cx + r) + 1); ++x) {
                const double dx = x + 0.5 - fx, dy = y + 0.5 - fy;
                if (dx * dx + dy * dy <= fr * fr) fine_.Set(x, y, colour);
            }
    }

    // A polygon in picture pixels, filled by the even-odd rule.
    void Polygon(const std::vector<std::pair<double, double>>& points, COLORREF colour)
    {
        for (int y = 0; y < fine_.height; ++y) {
            // Tested at the middle of the fine row, so row 0 stands for 0.125 pixels.
            const double fy = (y + 0.5) / kFine;
            std::vector<double> crossings;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto& [ax, ay] = points[i];
                // The remainder joins the last point to the first, so callers do not repeat the
                // starting point.
                const auto& [bx, by] = points[(i + 1) % points.size()];
                // Counting an end on the line as above it lets a corner shared by two edges count
                // once where the outline passes through. A level edge has both ends on the same
                // side and is skipped, so the division is never by zero.
                if ((ay <= fy) != (by <= fy)) crossings.push_back(ax + (fy - ay) / (by - ay) * (bx - ax));
            }
            std::sort(crossings.begin(), crossings.end());
            // In a closed outline the crossings come in pairs, and the inside lies between the
            // first and second, the third and fourth, and so on.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
                for (int x = std::max(0, ToFine(crossings[i])); x < std::min(fine_.width, ToFine(crossings[i + 1])); ++x)
                    fine_.Set(x, y, colour);
        }
    }

    // The picture: where nothing was laid, CLR_NONE (the dialog shows
    // through); a partly covered edge is mixed with the dialog's face.
    BitmapResource Picture(COLORREF ground) const
    {
        BitmapResource picture;
        picture.width = width_;
        picture.height = height_;
        picture.pixels.reserve(static_cast<std::size_t>(width_) * height_);
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                double r = 0, g = 0, b = 0, a = 0;
                for (int fy = y * kFine; fy < (y + 1) * kFine; ++fy)
                    for (int fx = x * kFine; fx < (x + 1) * kFine; ++fx) {
                        const Grid::Cell& c = fine_.At(fx, fy);
                        // Colours are weighted by their cover, otherwise the empty cells, which
                        // hold black, would darken the edges.
                        r += c.r * c.a;
                        g += c.g * c.a;
                        b += c.b * c.a;
                        a += c.a;
                    }
                const double n = kFine * kFine;
                a /= n;
                // Only a pixel with no cover at all stays see-through; the slightest cover makes
                // it a solid colour mixed with the ground.
                if (a <= 0.0) {
                    picture.pixels.push_back(CLR_NONE);
                    continue;
                }
                const auto channel = [&](double premultiplied, int shift) {
                    const double under = static_cast<double>((ground >> shift) & 0xFF);
                    // With 8 of 16 cells white and a ground channel of 100, the sum is 2040/16 =
                    // 127.5 plus 100 * 0.5, which rounds to 178.
                    return static_cast<int>(std::lround(premultiplied / n + under * (1.0 - a)));
                };
                picture.pixels.push_back(RGB(channel(r, 0), channel(g, 8), channel(b, 16)));
            }
        return picture;
    }

private:
    // Cells for each pixel in one direction. Memory and painting time grow with its square.
    static constexpr int kFine = 4;

    struct Grid {
        struct Cell {
            // An alpha of 0 marks a cell where nothing was laid.
            double r = 0, g = 0, b = 0, a = 0;
        };
        Grid(int w, int h) : width(w), height(h), cells(static_cast<std::size_t>(w) * h) {}
        // Row by row, without a bounds check: the drawing methods clip to the grid before they
        // come here.
        Cell& At(int x, int y) { return cells[static_cast<std::size_t>(y) * width + x]; }
        const Cell& At(int x, int y) const { return cells[static_cast<std::size_t>(y) * width + x]; }
        void Set(int x, int y, COLORREF c) { Lay(x, y, c, 1.0); }
        // Laid over what is there; colours stay unpremultiplied.
        void Lay(int x, int y, COLORREF c, double alpha)
        {
            Cell& cell = At(x, y);
            // On an opaque cell an alpha of 0.35 keeps the total at 1 and takes 35 percent of the
            // new colour. On an empty cell the total is 0.35 and the weight 1, so the colour is
            // taken over whole.
            const double a = alpha + cell.a * (1.0 - alpha);
            // Nothing over nothing would divide zero by zero below.
            if (a <= 0.0) return;
            const double w = alpha / a;
            cell.r = cell.r * (1.0 - w) + (c & 0xFF) * w;
            cell.g = cell.g * (1.0 - w) + ((c >> 8) & 0xFF) * w;
            cell.b = cell.b * (1.0 - w) + ((c >> 16) & 0xFF) * w;
            cell.a = a;
        }
        int width, height;
        std::vector<Cell> cells;
    };

    static int ToFine(double v) { return static_cast<int>(std::lround(v * kFine)); }

    static COLORREF Mix(COLORREF a, COLORREF b, double t)
    {
        const auto channel = [&](int shift) {
            // Taken as doubles before subtracting, since a COLORREF is unsigned and a falling
            // channel would wrap around.
            const double x = static_cast<double>((a >> shift) & 0xFF), y = static_cast<double>((b >> shift) & 0xFF);
            return static_cast<int>(std::lround(x + (y - x) * t));
        };
        return RGB(channel(0), channel(8), channel(16));
    }

    int width_, height_;
    Grid fine_;
};

// The response of a second-order system to a unit step, with damping z.
double StepResponse(double t, double z)
{
    // At a damping of 1 the frequency wd below would be 0 and z / wd a division by zero, so the
    // critically damped form is used.
    if (z >= 1.0) return 1.0 - std::exp(-t) * (1.0 + t);
    const double wd = std::sqrt(1.0 - z * z);
    return 1.0 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t));
}

}  // namespace

BitmapResource MultipleRunWizardPicture(int width, int height, COLORREF face)
{
    Canvas c(width, height);
    // A deep blue panel, lighter towards the bottom, as wizards' side
    // pictures are.
    c.Fill(0, 0, width, height, RGB(18, 52, 112), RGB(58, 132, 178));
    // Faint sweeps across the panel.
    for (int k = 0; k < 5; ++k) {
        // Each sweep starts lower and is drawn lighter than the one before. The plot, painted
        // later, hides what falls behind it.
        std::vector<std::pair<double, double>> wave;
        for (double x = 0; x <= width; x += 1.0)
            wave.emplace_back(x, height * (0.08 + 0.05 * k) + 6.0 * std::sin(x / width * 3.1 + k * 0.7));
        c.Stroke(wave, 1.0, RGB(70 + 12 * k, 110 + 10 * k, 170 + 6 * k));
    }

    // A plot of one run per damping: the sweep's family of responses.
    const double m = std::max(6.0, width * 0.09);
    const double left = m, right = width - m, top = height * 0.24, bottom = height * 0.56;
    // The shadow goes down before the white sheet, two pixels aside, so that only its right and
    // lower rims remain visible.
    c.Fill(left + 2, top + 2, right + 2, bottom + 2, RGB(8, 24, 60), 0.35);
    c.Fill(left, top, right, bottom, RGB(252, 252, 255));
    const double px = left + 7, py = top + 5, pr = right - 5, pb = bottom - 7;
    for (int i = 1; i < 4; ++i) {
        c.Fill(px + (pr - px) * i / 4.0, py, px + (pr - px) * i / 4.0 + 1, pb, RGB(214, 224, 238));
        c.Fill(px, py + (pb - py) * i / 4.0, pr, py + (pb - py) * i / 4.0 + 1, RGB(214, 224, 238));
    }
    c.Fill(px - 1, py, px, pb + 1, RGB(90, 90, 110));
    c.Fill(px - 1, pb, pr, pb + 1, RGB(90, 90, 110));
    const COLORREF runs[] = {RGB(230, 80, 40), RGB(240, 160, 0), RGB(40, 160, 70), RGB(30, 110, 210),
                             RGB(130, 60, 190)};
    // Paired by index with the colours above; both need an entry for each of the five runs the
    // loop draws.
    const double dampings[] = {0.12, 0.25, 0.42, 0.65, 1.0};
    for (int k = 0; k < 5; ++k) {
        std::vector<std::pair<double, double>> curve;
        for (double x = px; x <= pr; x += 0.5) {
            const double t = (x - px) / (pr - px) * 13.0;
            const double y = StepResponse(t, dampings[k]);
            // Dividing by 1.8 leaves headroom: the least damped curve peaks at about 1.68, some 94
            // percent of the plot's height. The subtraction is there because y grows downwards.
            curve.emplace_back(x, pb - (pb - py) * y / 1.8);
        }
        c.Stroke(curve, 1.4, runs[k]);
    }

    // The runs' results gathered: a histogram under the plot.
    const double hTop = height * 0.63, hBottom = height * 0.86;
    c.Fill(left + 2, hTop + 2, right + 2, hBottom + 2, RGB(8, 24, 60), 0.35);
    c.Fill(left, hTop, right, hBottom, RGB(252, 252, 255));
    // Heights as parts of the tallest bar. The count is taken from the array, so bars can be added
    // without touching the loop.
    const double bars[] = {0.12, 0.3, 0.62, 0.92, 1.0, 0.78, 0.45, 0.2, 0.08};
    const int count = static_cast<int>(std::size(bars));
    const double bl = left + 6, br = right - 6, bb = hBottom - 6, bh = hBottom - hTop - 12;
    for (int i = 0; i < count; ++i) {
        // The added pixel separates the bars: with 90 pixels for nine bars, the first covers 1 to
        // 10 and the second 11 to 20.
        const double x0 = bl + (br - bl) * i / count + 1, x1 = bl + (br - bl) * (i + 1) / count;
        c.Fill(x0, bb - bh * bars[i], x1, bb, RGB(120, 170, 230), RGB(40, 100, 190));
    }
    c.Fill(bl, bb, br, bb + 1, RGB(90, 90, 110));
    // Run markers along the foot of the panel.
    for (int k = 0; k < 5; ++k) c.Disc(width / 2.0 + (k - 2) * 11.0, height * 0.93, 2.6, runs[k]);
    return c.Picture(face);
}

BitmapResource UnitsPicture(int size, COLORREF face)
{
    Canvas c(size, size);
    // The shapes are given on a 32 by 32 design and scaled from there, stroke widths included; a
    // size of 16 halves everything.
    const double k = size / 32.0;
    const auto at = [k](double x, double y) { return std::make_pair(x * k, y * k); };
    // A ruler laid aslant, its scale along the upper edge.
    const double ux = std::cos(-0.62), uy = std::sin(-0.62);  // along the ruler
    // The along direction turned by a quarter. As y grows downwards, the negative angle makes the
    // ruler rise to the right.
    const double nx = -uy, ny = ux;                          // across it, downwards
    // The origin is the lower left corner of the ruler, so its upper edge lies at -width.
    const double ox = 2.5, oy = 23.0, length = 29.0, width = 7.5;
    const auto ruler = [&](double along, double across) {
        return at(ox + ux * along + nx * across, oy + uy * along + ny * across);
    };
    c.Polygon({ruler(0, -width), ruler(length, -width), ruler(length, 0), ruler(0, 0)}, RGB(150, 110, 20));
    // The same shape drawn 0.8 smaller on each side leaves the darker one showing as a rim.
    c.Polygon({ruler(0.8, -width + 0.8), ruler(length - 0.8, -width + 0.8), ruler(length - 0.8, -0.8), ruler(0.8, -0.8)},
              RGB(245, 204, 84));
    for (int i = 1; i < 12; ++i) {
        // Ticks 4 and 8 are long, the other even ones medium and the odd ones short. The two ends
        // get none, since the rim is there.
        const double along = i * length / 12.0, tick = i % 4 == 0 ? 4.0 : i % 2 == 0 ? 2.8 : 1.8;
        c.Stroke({ruler(along, -width + 0.8), ruler(along, -width + 0.8 + tick)}, 0.9 * k, RGB(110, 80, 10));
    }
    // A weight beside it: a dark block with a ring to lift it by.
    c.Stroke({at(24.0, 17.4), at(22.2, 15.2), at(24.0, 13.0), at(25.8, 15.2), at(24.0, 17.4)}, 1.4 * k,
             RGB(70, 74, 86));
    c.Polygon({at(18.0, 30.5), at(30.5, 30.5), at(28.2, 18.0), at(19.8, 18.0)}, RGB(56, 62, 78));
    // Inset like the ruler's face, so the dark block stays visible as an outline; the light strip
    // after it follows the slanting left side.
    c.Polygon({at(19.4, 29.2), at(29.0, 29.2), at(27.2, 19.2), at(20.8, 19.2)}, RGB(104, 116, 140));
    c.Polygon({at(20.8, 19.2), at(23.0, 19.2), at(21.6, 29.2), at(19.4, 29.2)}, RGB(150, 162, 186));
    // No background was laid, so the dialog shows through around the ruler and the weight.
    return c.Picture(face);
}

BitmapResource SampleEventPicture(int width, int height, bool fromGrid, COLORREF face)
{
    Canvas c(width, height);
    c.Fill(0, 0, width, height, RGB(255, 255, 255));
    const COLORREF frame = RGB(128, 128, 128), axis = RGB(60, 60, 60), event = RGB(0, 90, 200);
    c.Fill(0, 0, width, 1, frame);
    c.Fill(0, height - 1, width, height, frame);
    c.Fill(0, 0, 1, height, frame);
    c.Fill(width - 1, 0, width, height, frame);
    const double base = height * 0.78, left = 10, right = width - 10;
    // Ten intervals between eleven marks: a width of 220 gives marks from 10 to 210, 20 pixels
    // apart.
    const double step = (right - left) / 10.0;
    // The global time grid.
    for (int i = 0; i <= 10; ++i) {
        const double x = left + step * i;
        if (fromGrid)
            for (double y = height * 0.12; y < base; y += 4) c.Fill(x, y, x + 1, y + 2, RGB(176, 188, 208));
        c.Fill(x, base, x + 1, base + 4, axis);
    }
    // The time axis with its arrow.
    c.Stroke({{left - 4, base}, {right + 6, base}}, 1.2, axis);
    c.Stroke({{right + 1, base - 3}, {right + 6, base}, {right + 1, base + 3}}, 1.2, axis);
    // Sample events: on grid points, or each one interval after the last,
    // starting wherever the first one fell.
    std::vector<double> events;
    if (fromGrid)
        for (int i = 1; i <= 10; i += 3) events.push_back(left + step * i);
    else
        for (double x = left + step * 1.45; x <= right; x += step * 2.6) events.push_back(x);
    const double tip = height * 0.3;
    for (double x : events) {
        // The half pixel puts the arrow on the middle of the mark, which is one pixel wide.
        c.Stroke({{x + 0.5, base}, {x + 0.5, tip + 2}}, 1.6, event);
        c.Stroke({{x - 3, tip + 6}, {x + 0.5, tip}, {x + 4, tip + 6}}, 1.6, event);
    }
    if (!fromGrid)
        // Each event measured from the one before it.
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            std::vector<std::pair<double, double>> hop;
            const double a = events[i] + 0.5, b = events[i + 1] + 0.5;
            // The bound is slightly above 1 because adding 0.05 repeatedly gathers rounding
            // errors, and the arc could otherwise stop one point short of the next event.
            for (double t = 0; t <= 1.0001; t += 0.05)
                hop.emplace_back(a + (b - a) * t, tip - 4 - (height * 0.14) * std::sin(t * 3.14159265));
            c.Stroke(hop, 1.2, RGB(200, 90, 0));
            c.Stroke({{b - 4, tip - 8}, {b, tip - 4}, {b - 5, tip - 3}}, 1.2, RGB(200, 90, 0));
        }
    return c.Picture(face);
}

}  // namespace ui
