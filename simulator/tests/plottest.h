#pragma once
// Helpers of the plot tests: a manager with hand-made recorded runs, the
// independent pixel mapping of a value, and the folder where the pictures
// drawn by the tests are saved for people to look at (testpictures.h).

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "platform/tests/testpictures.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"

namespace plottest {

inline std::string PictureDir() { return testpictures::Folder(); }

// Draws the plot at width x height into PictureDir()/file.
inline void SavePicture(Plot& plot, const std::string& file, int width = 640, int height = 480)
{
    auto dc = draw::CreateImageDC(width, height);
    plot.SetBounds(0, 0, width, height);
    plot.Draw(*dc, nullptr, 1);
    EXPECT_TRUE(dc->Raster()->SavePng(PictureDir() + "/" + file));
}

// The drawing calls of the plot at its bounds.
inline std::shared_ptr<draw::DisplayList> Recorded(Plot& plot)
{
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list);
    plot.Draw(*dc, nullptr, 1);
    return list;
}

// Records one run of (x, y) pairs into the manager's variables.
inline void RecordRun(PlotManager& m, const char* xName, const char* yName, const std::vector<double>& xs,
                      const std::vector<double>& ys)
{
    VariableDataList& list = m.GetVariableDataList();
    VariableData* x = list.Find(xName) ? list.Find(xName) : list.Acquire(xName, nullptr);
    VariableData* y = list.Find(yName) ? list.Find(yName) : list.Acquire(yName, nullptr);
    x->NewRun();
    y->NewRun();
    for (std::size_t i = 0; i < xs.size(); ++i) {
        x->Record(xs[i]);
        y->Record(ys[i]);
    }
}

// The pixel of a value as the plot must place it: linear, half away from
// zero, measured from the area's left (x) or bottom (y) edge.
inline int PixelX(const Axis& a, const draw::Rect& area, double v)
{
    return area.left + static_cast<int>(std::round((area.right - area.left) * (v - a.GetMinimum()) /
                                                   (a.GetMaximum() - a.GetMinimum())));
}
inline int PixelY(const Axis& a, const draw::Rect& area, double v)
{
    return area.bottom - static_cast<int>(std::round((area.bottom - area.top) * (v - a.GetMinimum()) /
                                                     (a.GetMaximum() - a.GetMinimum())));
}

// Binds the plot's first curve (made when there is none) to x and y and
// fixes both axes' ranges.
inline void Bind(GraphPlot& g, const char* x, const char* y, double x0, double x1, double y0, double y1)
{
    const int id = g.GetCurves().empty() ? g.AddCurve() : g.GetCurves()[0]->GetId();
    g.SetXVariable(id, x, nullptr);
    g.SetYVariable(id, y, nullptr);
    Axis* xa = g.GetCurveXAxis(id);
    Axis* ya = g.GetCurveYAxis(id);
    xa->SetScaling(Axis::Manual);
    ya->SetScaling(Axis::Manual);
    xa->SetMaximum(x1);
    xa->SetMinimum(x0);
    ya->SetMaximum(y1);
    ya->SetMinimum(y0);
}

// G(s) = 1 / (s (s + 1) (s + 2)): the textbook margins are GM = 6
// (15.563 dB) at w = sqrt 2 and PM = 53.41 deg at w = 0.4457.
inline std::complex<double> Loop(double w)
{
    const std::complex<double> s(0, w);
    return 1.0 / (s * (s + 1.0) * (s + 2.0));
}

// The second-order step response with damping z and natural frequency 1.
inline double Step2(double t, double z)
{
    const double wd = std::sqrt(1 - z * z);
    return 1 - std::exp(-z * t) * (std::cos(wd * t) + z / wd * std::sin(wd * t));
}

inline std::vector<const draw::DrawItem*> ItemsOf(const draw::DisplayList& list, draw::DrawOp op)
{
    std::vector<const draw::DrawItem*> out;
    for (const auto& item : list.Items())
        if (item.op == op) out.push_back(&item);
    return out;
}

}  // namespace plottest
