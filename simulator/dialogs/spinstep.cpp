/*
 * Splits a number into a decimal exponent and a two-digit lead, moves the lead by 1 or 10, scales
 * it back, then limits the step and clamps the result. The float form widens its value, uses the
 * double form and stores the result only when a step was made.
 */
#include "simulator/dialogs/spinstep.h"

#include <cmath>

#include "platform/ui/wnd.h"

namespace {

// 10^n, divided rather than multiplied for negative n, so that steps such
// as 16 units of 0.001 come out as the nearest double to 0.016.
double Scale(double k, int n) { return n >= 0 ? k * std::pow(10.0, n) : k / std::pow(10.0, -n); }

}  // namespace

int SpinStepDouble(double* value, int* direction, ui::CWnd* spin, double minimum, double maximum, double minStep,
                   double maxStep)
{
    if (!value || !direction || *direction == 10) return 0;
    const double old = *value;
    const bool up = *direction > 10;
    double next = old;
    if (std::isfinite(old)) {
        const double a = std::fabs(old);
        const int e = a > 0.0 ? static_cast<int>(std::floor(std::log10(a))) : 0;
        // 250 gives e = 2 and lead 25, so a step up gives 26 and then 260. The added 0.1 absorbs
        // rounding just below a whole number.
        double lead = std::floor(Scale(a, 1 - e) + 0.1);
        if (old < 0.0) lead = -lead;
        const double first = std::floor(Scale(a, -e) + 0.1);
        const bool singleDigit = std::fabs(a - Scale(first, e)) / (a > 0.0 ? a : 1.0) <= 1e-5;
        double k;
        // 300 steps up to 400, but 100 steps down to 90, not to 0, because lead 10 moves by 1
        // towards zero.
        if (up)
            k = singleDigit && lead != -10.0 ? lead + 10.0 : lead + 1.0;
        else
            k = singleDigit && lead != 10.0 ? lead - 10.0 : lead - 1.0;
        next = Scale(k, e - 1);
        const double d = std::fabs(next - old);
        if (minStep != 0.0 && d < minStep) next = up ? old + minStep : old - minStep;
        if (maxStep != 0.0 && d > maxStep) next = up ? old + maxStep : old - maxStep;
    }
    // Written as a negation so that NaN also becomes minimum.
    if (!(next >= minimum)) next = minimum;
    if (next > maximum) next = maximum;
    *value = next;
    *direction = 10;
    if (spin) spin->SendMessage(ui::UDM_SETPOS, 0, 10);
    return 1;
}

int SpinStepFloat(float* value, int* direction, ui::CWnd* spin, float minimum, float maximum, float minStep,
                  float maxStep)
{
    if (!value) return 0;
    double v = *value;
    const int stepped = SpinStepDouble(&v, direction, spin, minimum, maximum, minStep, maxStep);
    if (stepped) *value = static_cast<float>(v);
    return stepped;
}
