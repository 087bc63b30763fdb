#pragma once
// Helpers of the plot tests: a manager with hand-made recorded runs, the
// independent pixel mapping of a value, and the folder where the pictures
// drawn by the tests are saved for people to look at.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"

namespace plottest {

// <build>/pictures, beside the test programs' bin folder.
inline std::string PictureDir()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto dir = (ec ? std::filesystem::temp_directory_path() : exe.parent_path().parent_path()) / "pictures";
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

// Draws the plot at 640 x 480 into PictureDir()/file.
inline void SavePicture(Plot& plot, const std::string& file)
{
    auto dc = draw::CreateImageDC(640, 480);
    plot.SetBounds(0, 0, 640, 480);
    plot.Draw(*dc, nullptr, 1);
    EXPECT_TRUE(dc->Raster()->SavePng(PictureDir() + "/" + file));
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

inline std::vector<const draw::DrawItem*> ItemsOf(const draw::DisplayList& list, draw::DrawOp op)
{
    std::vector<const draw::DrawItem*> out;
    for (const auto& item : list.Items())
        if (item.op == op) out.push_back(&item);
    return out;
}

}  // namespace plottest
