#pragma once
// Axis: one coordinate axis of a graph plot. It holds the shown range,
// linear or decade division, how the range follows the data (the scaling
// mode), the label, the tick positions and the zoom histories.
//
// At most one of the two zoom histories holds entries: zooming in empties
// the zoom-out history, and zooming out first undoes the zoom-ins.

#include <string>
#include <vector>

#include "simulator/export.h"

class PlotTextReader;
class PlotTextWriter;

class KVX_SIMULATOR_CLASS Axis {
public:
    enum Scaling { Manual = 0, Post = 1, Automatic = 2, ClipToBounds = 3 };

    Axis() = default;
    explicit Axis(const std::string& label) : label(label) {}
    virtual ~Axis() = default;

    // Clamped to -1e300..1e300 (NaN becomes -1e300); the other bound follows
    // when the range would be reversed.
    void SetMinimum(double value);
    void SetMaximum(double value);
    double GetMinimum() const { return minimum; }
    double GetMaximum() const { return maximum; }
    void SetScaling(int mode) { scaling = mode; }
    int GetScaling() const { return scaling; }
    void SetLabel(const std::string& text) { label = text; }
    const std::string& GetLabel() const { return label; }

    void ClearZoomStacks();
    void PushCurrentRange();
    void ZoomInFraction(double low, double high);
    void ZoomOut();
    void UndoZoomOut(double value);
    void ZoomNormal();
    void SetFractionRange(double a, double b);
    void Pan(double fraction);

    void ComputeTicks();
    // Computes the ticks and appends their fractions (0..1 from the minimum).
    void GetTicks(std::vector<double>& out);
    const std::vector<double>& Ticks() const { return ticks; }

    void AutoRangeAddValue(double value);
    void SetAutoRange(double lower, double upper);

    void Write(PlotTextWriter& out) const;
    void Read(PlotTextReader& in);

    int ZoomInDepth() const { return static_cast<int>(zoomIn.size()); }
    int ZoomOutDepth() const { return static_cast<int>(zoomOut.size()); }

    int linear = 1;
    double dataMinimum = 0.0;
    double dataMaximum = 0.0;
    int rangeStarted = 0;
    // 1: no coordinate data uses the axis.
    int useCount = 1;

private:
    struct Range {
        double minimum;
        double maximum;
    };
    bool LogUsable() const { return minimum > 0.0 && maximum > 0.0; }
    void Apply(const Range& r) { minimum = r.minimum, maximum = r.maximum; }

    double minimum = 0.0;
    double maximum = 10.0;
    std::vector<Range> zoomIn;   // newest first
    std::vector<Range> zoomOut;  // newest first
    int scaling = Post;
    std::string label;
    std::vector<double> ticks;
};
