#pragma once
// CurveSettings: what one tab of the axis page edits (a curve's line and
// tick look, and the variable, label, scaling and bounds of one of its
// axes), taken from a curve and written back by ApplyEntry.

#include <string>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class Curve;
class GraphPlot;

struct KVX_SIMULATOR_CLASS CurveSettings {
    enum { kX = 1, kY = 2, kZ = 3 };

    // Defaults, the line thickness from the profile, then the curve's own.
    CurveSettings(int axisKind, int perCurve, Curve* curve);
    void LoadFromCurve();
    // New, kept or deleted: adds, binds, updates or deletes the curve.
    // timeName is the model's time variable, bound to an X page that has
    // no variable.
    void ApplyEntry(GraphPlot& plot, const std::string& timeName);
    void ApplyToCurve(Curve& c);

    draw::COLORREF lineColor = 0x00FF0000;
    draw::COLORREF tickColor = 0x00FF0000;
    int lineThickness = 1;
    int lineStyle = 0;
    int tickStyle = 11;
    int tickDistance = 10;
    int lineOrder = 1;
    std::string label;
    std::string variableName;
    double minimum = 0.0, maximum = 10.0;
    int scaling = 1;
    int showValues = 1;
    int isNew = 0;
    int deleted = 0;
    double* value = nullptr;
    Curve* curve = nullptr;
    int axisKind = kY;
    int perCurve = 1;
    int showUnit = 1;

private:
    void SetVariable(GraphPlot& plot, int id, double* live) const;
};
