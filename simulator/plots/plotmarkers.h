#pragma once
// The stability markers of the analysis plots (Bode halves, Nichols,
// Nyquist, step response): the marker records, the axis-to-pixel mapping
// they share and the drawing of a dot with a label placed where it covers
// nothing drawn before.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Axis;

struct GainMarginMarker {
    double margin = 0, magnitude = 0, phase = 0, frequency = 0;
};
// Also the modulus-margin record, which leaves the real and imaginary part
// unset on the Bode and Nichols plots.
struct PhaseMarginMarker {
    double margin = 0, phase = 0, magnitude = 0, real = 0, imaginary = 0, frequency = 0;
};
struct PeakMarker {
    double amplitude = 0, phase = 0, frequency = 0;
};

// The three margin lists that the Bode halves, Nichols and Nyquist plots
// keep (the Bode halves add the peaks).
struct MarginMarkerLists {
    std::vector<GainMarginMarker> gain;
    std::vector<PhaseMarginMarker> phase;
    std::vector<PhaseMarginMarker> modulus;
    // The Bode and Nichols argument orders (the modulus call takes the
    // magnitude before the phase).
    void AddGain(double margin, double magnitude, double phase, double frequency)
    {
        gain.push_back({margin, magnitude, phase, frequency});
    }
    void AddPhase(double margin, double phase, double magnitude, double re, double im, double frequency)
    {
        this->phase.push_back({margin, phase, magnitude, re, im, frequency});
    }
    void AddModulus(double margin, double magnitude, double phase, double frequency)
    {
        modulus.push_back({margin, phase, magnitude, 0, 0, frequency});
    }
    void Clear()
    {
        gain.clear();
        phase.clear();
        modulus.clear();
    }
};

// Column (vertical = false) or row of a value on an axis spanning the
// area, logarithmic when asked, rounded halves away from zero.
KVX_SIMULATOR_CLASS int MapToPixel(const draw::Rect& area, double minimum, double maximum, double v, bool logarithmic,
                                   bool vertical);
inline int MapX(const draw::Rect& area, const Axis& a, double v, bool logarithmic);
inline int MapY(const draw::Rect& area, const Axis& a, double v, bool logarithmic);

// Strictly inside (low, high).
inline bool StrictlyBetween(double v, double low, double high) { return v > low && v < high; }

// 12-unit Arial of the marker labels; a font that cannot be made is
// reported once and leaves the handle empty (labels use the DC's font).
KVX_SIMULATOR_CLASS draw::LOGFONT MarkerFontDescription();
KVX_SIMULATOR_CLASS draw::HGDIOBJ CreateMarkerFont();

// One draw call's worth of markers: selects the font and a transparent
// background, keeps the occupied rectangles, restores everything at the end.
class KVX_SIMULATOR_CLASS MarkerPainter {
public:
    MarkerPainter(draw::DeviceContext& dc, const draw::DeviceContext* reference, const draw::HGDIOBJ& font,
                  const draw::Rect& area);
    ~MarkerPainter();
    MarkerPainter(const MarkerPainter&) = delete;
    MarkerPainter& operator=(const MarkerPainter&) = delete;

    // A black dot at (x, y); occupies (x, y, x+3, y+3), or the whole dot
    // when wholeDot is set (the step-response rule).
    void Dot(int x, int y, bool wholeDot = false);
    draw::Size Extent(const std::string& text) const;
    // Moves the rectangle to the free place nearest its top-left corner (its
    // own dot, when it has one), no farther than reach pixels from it (any
    // distance when negative); false when there is none. Places clear of the preferred-off lines
    // win over nearer ones that cross them, within a few lines' height.
    // It never shares rows with a label placed before, so that the two never read as one line.
    // A label with dots of its own goes where it is clearly nearer them
    // than any other marker's dot, unless no free place is; before that,
    // on their side of the reference lines and within two text heights of
    // them, where a place a little farther allows.
    bool Place(draw::Rect& label, int reach = -1, const std::vector<draw::Point>& own = {}) const;
    // Places the label from its start rectangle; false when left out.
    bool Label(const std::string& text, draw::Rect start, const std::vector<draw::Point>& own = {});
    // A labelled marker, drawn by DrawMarkers: its dots (none for a plain
    // label) and its label's start rectangle.
    void Add(std::vector<draw::Point> dots, const std::string& text, draw::Rect start, bool wholeDots = false);
    // A dot and a label starting at the dot (the margin markers), drawn by DrawMarkers.
    void Marker(int x, int y, const std::string& text);
    // The marker at a point of the axes' values, when it lies strictly
    // inside both axes' ranges.
    void MarkerWithin(const Axis& x, double xValue, bool xLog, const Axis& y, double yValue, bool yLog,
                      const std::string& text);
    // Draws the markers added, in order, each dot before its label; every
    // dot is known before the first label is placed, so that no label
    // lands beside a marker that comes later. The labels are placed in
    // another order when that brings one left far from its dots, or across
    // a reference line from them, near them.
    void DrawMarkers();
    const std::vector<draw::Rect>& Occupied() const { return occupied; }
    // A place taken before (a grid label): labels keep off it.
    void Occupy(const draw::Rect& r) { occupied.push_back(r); }
    // A drawn line (a curve, a reference line): its pixels in short pieces,
    // so labels may sit close beside it but never across it.
    void OccupyPolyline(const std::vector<draw::Point>& points);
    // Lines that labels keep off where they can (dotted construction lines,
    // chart contours, guide circles): a label crosses one only when nothing
    // near is free, and then over the background (see SetBackground).
    void PreferOffPolyline(const std::vector<draw::Point>& points);
    // The outline of the ellipse drawn in the box (the Nyquist circles), kept off where a label can.
    void PreferOffEllipse(const draw::Rect& box);
    // A reference line (a zero line, Bode's -180 line) in its band across
    // the area: labels keep off it and, where there is room, on their dots'
    // side of it, since a label across it reads as the other side's.
    void KeepSideOf(const draw::Rect& band);
    // The plot area's colour: every label is drawn on it, so that no line
    // (a grid line, a preferred-off line it had to cross) runs through the
    // text.
    void SetBackground(draw::COLORREF color)
    {
        background = color;
        hasBackground = true;
    }

private:
    draw::DeviceContext& dc;
    const draw::DeviceContext& ref;
    draw::Rect area;
    draw::HGDIOBJ oldFont, oldRefFont;
    int oldMode;
    draw::COLORREF background = 0;
    bool hasBackground = false;
    std::vector<draw::Rect> occupied;
    std::vector<draw::Rect> avoided;
    std::vector<draw::Rect> sides;
    std::vector<draw::Rect> labels;
    // The dots each of those labels belongs to (none for a grid label).
    std::vector<std::vector<draw::Point>> labelDots;
    // The dots of every marker drawn or added so far.
    std::vector<draw::Point> dots;
    struct Pending {
        std::vector<draw::Point> dots;
        std::string text;
        draw::Rect start;
        bool wholeDots;
    };
    std::vector<Pending> pending;
    // Writes a label of those dots at its place and takes the place.
    void Write(const std::string& text, const draw::Rect& place, const std::vector<draw::Point>& own);
    // The places of the pending labels when placed in this order (none for a
    // label left out); takes no place.
    std::vector<std::optional<draw::Rect>> Plan(const std::vector<std::size_t>& order);
};

// Clips the context and the reference context to the area while it lives;
// the previous clipping (and every other setting) comes back afterwards.
class KVX_SIMULATOR_CLASS AreaClip {
public:
    AreaClip(draw::DeviceContext& dc, const draw::DeviceContext* reference, const draw::Rect& area);
    ~AreaClip();
    AreaClip(const AreaClip&) = delete;
    AreaClip& operator=(const AreaClip&) = delete;

private:
    draw::DeviceContext& dc;
    draw::DeviceContext* ref;
    int savedDc = 0, savedRef = 0;
};

// printf-style formatting of one label.
KVX_SIMULATOR_CLASS std::string FormatLabel(const char* format, double a, double b);
KVX_SIMULATOR_CLASS std::string FormatLabel(const char* format, double a);

#include "simulator/plots/axis.h"

inline int MapX(const draw::Rect& area, const Axis& a, double v, bool logarithmic)
{
    return MapToPixel(area, a.GetMinimum(), a.GetMaximum(), v, logarithmic, false);
}
inline int MapY(const draw::Rect& area, const Axis& a, double v, bool logarithmic)
{
    return MapToPixel(area, a.GetMinimum(), a.GetMaximum(), v, logarithmic, true);
}
