// The magnitudes the numerical routines are handed: sums taken in long
// double, whose range holds every sum of doubles the checks meet.

#include "linear/routinerange.h"

#include <cmath>

#include "linear/internal.h"

namespace linear_detail {

namespace {

long double Magnitudes(const double* v, int n)
{
    long double sum = 0.0L;
    for (int i = 0; i < n; ++i) sum += std::fabs(static_cast<long double>(v[i]));
    return sum;
}

}  // namespace

bool MatricesInRange(std::initializer_list<const CMatrix*> matrices)
{
    long double sum = 0.0L;
    for (const CMatrix* m : matrices)
        if (m) sum += Magnitudes(m->data, ElementCount(m));
    return sum <= kLargestRoutineValue;
}

bool ValuesInRange(std::initializer_list<Values> arrays)
{
    long double sum = 0.0L;
    for (const Values& v : arrays)
        if (v.data) sum += Magnitudes(v.data, v.count);
    return sum <= kLargestRoutineValue;
}

bool RealisationInRange(const double* num, const double* den, int count)
{
    if (count < 1 || den[0] == 0.0) return false;
    const long double lead = den[0];
    const long double direct = num[0] / lead;
    long double sum = 1.0L + std::fabs(direct);
    for (int k = 1; k < count; ++k) {
        const long double ratio = den[k] / lead;
        // The routine's state matrix holds -ratio, its input vector the
        // remainder num[k]/den[0] - ratio direct.
        sum += std::fabs(ratio) + std::fabs(num[k] / lead - ratio * direct);
    }
    return std::isfinite(sum) && sum <= kLargestRoutineValue;
}

bool SampleTimeInRange(double h)
{
    const double scale = 2.0 / h;
    return scale <= kLargestRoutineValue && scale >= 1.0 / kLargestRoutineValue;
}

bool PointInRange(std::complex<double> z)
{
    return std::isfinite(z.real()) && std::isfinite(z.imag()) &&
           std::fabs(static_cast<long double>(z.real())) + std::fabs(static_cast<long double>(z.imag())) <=
               kLargestRoutineValue;
}

}  // namespace linear_detail
