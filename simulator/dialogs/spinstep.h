#pragma once
// The spin-button rule of the settings pages: a click steps a number by one
// unit of its second significant digit (by one unit of the first for a
// round one-digit number), within bounds, and sets the spin back to its
// resting position 10 (the pages' spins run from 9 to 11).

namespace ui {
class CWnd;
}

// direction: 9 down, 11 up, 10 none (then nothing changes and the result
// is 0). minStep and maxStep, when not both 0, bound the step. The value is
// clamped to minimum..maximum, *direction becomes 10, the spin's position
// 10 (spin may be null); the result is 1.
int SpinStepDouble(double* value, int* direction, ui::CWnd* spin, double minimum, double maximum,
                   double minStep, double maxStep);
int SpinStepFloat(float* value, int* direction, ui::CWnd* spin, float minimum, float maximum, float minStep,
                  float maxStep);
