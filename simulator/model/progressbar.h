#pragma once
// The progress bar drawn into the lower right corner of a window (a
// sunken frame with a dark blue fill), and the text left of it. Both the
// ShowProgressBar export and a model's progress timer draw it.

#include <string>

namespace draw {
class DeviceContext;
}

// The bar of a client area whose lower right corner is (right, bottom):
// from (right − 200, bottom − 22) to (right − 30, bottom − 8).
struct ProgressBarGeometry {
    ProgressBarGeometry(int right, int bottom) : x1(right - 200), y1(bottom - 22), x2(right - 30), y2(bottom - 8) {}
    int x1, y1, x2, y2;
};

// percent < 0 erases the bar with the button-face colour; 0..100 draws the
// frame and fills percent of the bar; above 100 draws nothing.
void DrawProgressBar(draw::DeviceContext& dc, const ProgressBarGeometry& bar, int percent);
// Fills the text's box (bar-left − 200 to bar-left − 10) with the
// button-face colour and writes the text right-aligned, vertically centred.
void DrawProgressText(draw::DeviceContext& dc, const ProgressBarGeometry& bar, const std::string& text);
