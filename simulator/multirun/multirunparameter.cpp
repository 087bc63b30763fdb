/*
 * Computes the values one model element takes in a series, writes them into the variable's storage
 * and keeps a history of them. Range, nominal, mean and deviation are in the model's unit, while
 * history holds values multiplied by Factor. Setting a value for a run adds one history entry, so
 * that an index can lead back to that run's value; SetValueFromHistory, ApplyNominal and
 * RestoreValue write without recording.
 */
#include "simulator/multirun/multirunparameter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "simulator/model/variable.h"
#include "simulator/multirun/multirunhost.h"

// The default range reaches half the value to either side: 10 gives 5 to 15 and a deviation of
// 2.5. For -10 the bounds come out as -5 and -15, hence the swap. A value of 0 gives an empty
// range.
CMultipleRunParameter::CMultipleRunParameter(Variable* v, const std::string& n, int r, int c)
    : variable(v), name(n), row(r < 0 ? 0 : r), column(c < 0 ? 0 : c)
{
    double value = 0.0;
    if (variable && variable->storage) {
        const bool single = static_cast<long>(variable->rows) * variable->cols < 2;
        value = single ? variable->storage[0] : (Cell() ? *Cell() : 0.0);
    }
    savedValue = nominal = mean = value;
    minimum = 0.5 * value;
    maximum = minimum + (value - minimum) * 2;
    if (minimum > maximum) std::swap(minimum, maximum);
    restrictedMinimum = minimum;
    restrictedMaximum = maximum;
    deviation = (maximum - minimum) * 0.25;
    NewGenerators();
}

// The history is not copied, and the copy gets generators of its own instead of continuing the
// other's draws.
CMultipleRunParameter::CMultipleRunParameter(const CMultipleRunParameter& o)
    : variable(o.variable), name(o.name), minimum(o.minimum), maximum(o.maximum),
      restrictedMinimum(o.restrictedMinimum), restrictedMaximum(o.restrictedMaximum), mean(o.mean),
      deviation(o.deviation), percentage(o.percentage), nominal(o.nominal), row(o.row), column(o.column),
      uniform(o.uniform), savedValue(o.savedValue), linear(o.linear)
{
    NewGenerators();
}

void CMultipleRunParameter::NewGenerators()
{
    gauss = std::make_unique<Gauss>();
    gauss->Reset(0);
    random = std::make_unique<Random>();
    random->Reset(0);
}

// Only the variable and its element change; range, nominal value and history survive a new
// binding.
void CMultipleRunParameter::BindVariable(MultipleRunHost& host)
{
    int r = 0, c = 0;
    variable = host.FindParameter(name, r, c);
    row = r < 0 ? 0 : r;
    column = c < 0 ? 0 : c;
}

double* CMultipleRunParameter::Cell() const
{
    if (!variable || !variable->storage) return nullptr;
    if (row >= variable->rows || column >= variable->cols) return nullptr;
    // Cells lie row by row: row 1, column 2 of a variable with 3 columns is element 5.
    return variable->storage + static_cast<long>(row) * variable->cols + column;
}

double CMultipleRunParameter::Factor() const { return variable ? variable->factor : 1.0; }

double CMultipleRunParameter::GetValue() const
{
    const double* cell = Cell();
    return cell ? *cell : 0.0;
}

double CMultipleRunParameter::GetScaledValue() const { return Factor() * GetValue(); }

void CMultipleRunParameter::Write(double v)
{
    if (double* cell = Cell()) *cell = v;
}

void CMultipleRunParameter::SetValue(double x)
{
    if (!variable) return;
    // A value that is no number has no place in the range: the nominal one.
    if (std::isnan(x)) x = nominal;
    // std::clamp is undefined when the upper bound is below the lower one; the inner max turns a
    // reversed range into the single value minimum.
    Write(std::clamp(x, minimum, std::max(minimum, maximum)));
    RecordValue();
}

void CMultipleRunParameter::SetValueFromHistory(int k)
{
    if (!Cell() || k < 0 || k >= static_cast<int>(history.size())) return;
    // History is in display units: with a factor of 1000, an entry of 5 is written as 0.005.
    Write(history[static_cast<std::size_t>(k)] / Factor());
}

void CMultipleRunParameter::RecordValue()
{
    if (variable) history.push_back(GetScaledValue());
}

void CMultipleRunParameter::SaveValue()
{
    if (variable) savedValue = GetValue();
}

void CMultipleRunParameter::ApplyNominal()
{
    if (variable) Write(nominal);
}

void CMultipleRunParameter::RestoreValue()
{
    if (variable) Write(savedValue);
}

// Steps run from k = 0 to n - 1 and include both ends: 0 to 10 in 5 linear steps gives 0, 2.5, 5,
// 7.5, 10, and 1 to 1000 in 4 logarithmic steps gives 1, 10, 100, 1000. A logarithmic range must
// lie above 0, which the caller checks.
double CMultipleRunParameter::SweepValue(int k, int n) const
{
    if (n < 2) return nominal;
    if (linear) return (maximum - minimum) / (n - 1) * k + minimum;
    const double lo = std::log10(minimum), hi = std::log10(maximum);
    return std::pow(10.0, lo + k * (hi - lo) / (n - 1));
}

void CMultipleRunParameter::SetSweepValue(int k, int n)
{
    if (!variable || n == 0) return;
    double value = GetValue();
    if (n >= 2) {
        if (!linear && (minimum <= 0 || maximum <= 0)) return;
        value = SweepValue(k, n);
    }
    Write(value);
    RecordValue();
}

// A nonzero uniformOnly overrides a gaussian setting. On 0 nothing has been written or recorded.
int CMultipleRunParameter::DrawValue(int uniformOnly)
{
    double value;
    if (uniform || uniformOnly) {
        value = minimum + random->Uniform() * (maximum - minimum);
    } else {
        if (mean < minimum || mean > maximum) return 0;
        // Bounded: a narrow range around the mean could otherwise reject
        // every draw for ever while the model thread holds the lock.
        int tries = 0;
        do {
            value = gauss->Deviate() * deviation + mean;
            if (++tries > kMaxGaussTries) return 0;
        } while (value < minimum || value > maximum);
    }
    if (!variable) return 0;
    Write(value);
    RecordValue();
    return 1;
}

double CMultipleRunParameter::ToleranceStep() const
{
    double base = nominal;
    // The first value that is not 0 stays: nominal 0, mean 0, deviation 2 and a percentage of 5
    // give a step of 0.1.
    for (double next : {mean, deviation, maximum, minimum})
        if (base == 0) base = next;
    return percentage * std::fabs(base) * 0.01;
}

int CMultipleRunParameter::SetTolerancePoint(int up)
{
    if (!variable) return 0;
    // Around the value the nominal run used, not the one before the series.
    const double delta = ToleranceStep();
    // Not clamped to the range: a nominal value of 200 at 1 percent gives 202 or 198 even if the
    // maximum is 200.
    Write(up ? nominal + delta : nominal - delta);
    RecordValue();
    return delta != 0 ? 1 : 0;
}

// Pulls the nominal value into the new range and resets the restricted range, so a restricted
// range has to be set after this call.
void CMultipleRunParameter::SetRange(double min, double max)
{
    minimum = min;
    maximum = max;
    if (nominal < min) nominal = min;
    if (nominal > max) nominal = max;
    restrictedMinimum = min;
    restrictedMaximum = max;
}

void CMultipleRunParameter::SetRestrictedRange(double min, double max)
{
    // Each bound is cut at the full range: -5 to 8 within 0 to 10 becomes 0 to 8.
    restrictedMinimum = min < minimum ? minimum : min;
    restrictedMaximum = max > maximum ? maximum : max;
}
