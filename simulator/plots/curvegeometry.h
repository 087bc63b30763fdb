#pragma once
// Point-list geometry of curve drawing: clipping a polyline to the plot
// area, clamping points into it and dropping collinear points.

#include <vector>

#include "platform/draw/gdi.h"
#include "simulator/export.h"

KVX_SIMULATOR_CLASS draw::Point ClampPointToRect(draw::Point p, const draw::Rect& r);
// With insertion, every crossing of a segment with the rectangle's border
// is inserted into the list in order along the curve; then every point is
// clamped into the rectangle (bounds included).
KVX_SIMULATOR_CLASS void ClipPolylineToRect(std::vector<draw::Point>& points, const draw::Rect& r, bool insert);
// Keeps the first point, the second, and of every further run of points in
// one direction (milliradians) only the last.
KVX_SIMULATOR_CLASS void MergeCollinearPoints(std::vector<draw::Point>& points);
