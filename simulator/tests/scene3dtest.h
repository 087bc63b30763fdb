#pragma once
// A 3D plot drawn through Mesa into a square window of its own, for tests
// that look at rendered frames: the default scene with camera flights off;
// the front camera at z = 10 (field 0.5 at its front plane 1) shows the
// point (x, y, 0) at pixel (size / 2 + x * Scale(), size / 2 - y * Scale()).

#include <gtest/gtest.h>

#include "platform/windows.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"

namespace scene3dtest {

class RenderedPlot {
public:
    explicit RenderedPlot(int size = 128) : size_(size)
    {
        platform::WindowDesc desc;
        desc.rect = platform::Rect{0, 0, size, size};
        window_ = platform::CreateWindow(desc);
        plot_ = static_cast<D3DPlot*>(manager_.CreateD3DPlot());
        Scene().SetTransitionTime(0);
        EXPECT_NE(window_, 0u);
        EXPECT_EQ(Scene().EnsureScene(), 1);
    }
    ~RenderedPlot()
    {
        manager_.DeleteAllPlots();
        if (window_) platform::DestroyWindow(window_);
    }
    RenderedPlot(const RenderedPlot&) = delete;
    RenderedPlot& operator=(const RenderedPlot&) = delete;

    PlotManager& Manager() { return manager_; }
    D3DPlot& Plot() { return *plot_; }
    D3DScene& Scene() { return plot_->GetScene(); }
    // The frame the default scene keeps its objects under.
    D3DBasicObject* Scenery() { return Scene().GetRoot()->Children()[1]; }
    double Scale() const { return (size_ / 2) / 0.5 / 10.0; }

    // Shows the plot in its window, seen by the front camera; false when
    // that fails.
    bool ShowFront()
    {
        plot_->SetWindowHandle(window_);
        plot_->SetBounds(0, 0, size_, size_);
        if (plot_->Paint() != 1) return false;
        while (Scene().GetCurrentCamera() && Scene().GetCurrentCamera()->GetName() != "Front(XY)-Camera") {
            Scene().NextCamera();
            if (++switches_ > 8) return false;
        }
        return Scene().GetCurrentCamera() != nullptr;
    }

private:
    int size_;
    platform::HWND window_ = 0;
    PlotManager manager_;
    D3DPlot* plot_ = nullptr;
    int switches_ = 0;
};

}  // namespace scene3dtest
