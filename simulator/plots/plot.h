#pragma once
// Plot: what the plot manager asks of every plot in its list when runs
// change or the plots are drawn. The plot kinds themselves (graph, 3-D,
// Bode, ...) derive from it.

#include <string>
#include <vector>

class Plot {
public:
    virtual ~Plot() = default;
    virtual void NewRun() = 0;
    virtual void AutoScale() = 0;
    // 0 when the plot cannot distribute its curves.
    virtual int DistributeCurves() = 0;
    virtual void Redraw() = 0;
    // Draws the newest n samples of every curve.
    virtual void DrawLastPoints(int n) = 0;
    virtual int IsStored() = 0;
    virtual void CollectUsedFiles(std::vector<std::string>& files) = 0;
};
