/*
 * Finds the axis pair for margin markers; x and y are set, possibly to null, even when it returns
 * false.
 */
#include "simulator/plots/marginplot.h"

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"

bool MarginPlot::MarkerAxes(Axis*& x, Axis*& y) const
{
    Curve* first = GetFirstCurve();
    x = xAxes.empty() ? nullptr : xAxes[0];
    y = first ? first->GetYAxis() : nullptr;
    return x && y && x->GetMinimum() != x->GetMaximum() && y->GetMinimum() != y->GetMaximum();
}
