#pragma once
// The magnitudes the numerical routines are handed. Their scalings and
// norms sum and multiply the values they get; a sum beyond the doubles is
// infinite, and the routines' loops that scale a matrix by steps towards
// its norm never end on an infinite one. So every value handed to them, and
// the sums of their magnitudes, stay below kLargestRoutineValue, far enough
// below the largest double for the routines' own sums of up to kMaxOrder
// terms.

#include <complex>
#include <initializer_list>

#include "matrix.h"

namespace linear_detail {

constexpr double kLargestRoutineValue = 1e300;
inline constexpr char kOutOfRange[] = "The values of the system are too large for the numerical routines";

// The sum of the magnitudes of every element of the matrices (null ones
// count as empty) is at most kLargestRoutineValue.
bool MatricesInRange(std::initializer_list<const CMatrix*> matrices);

// The same for arrays of values given with their counts.
struct Values {
    const double* data;
    int count;
};
bool ValuesInRange(std::initializer_list<Values> arrays);

// The realisation that the transfer-function routine builds from num/den
// (count coefficients each, highest power first) once both are divided by
// den[0]: the denominator's coefficients, the direct term and the
// numerator's remainder after it. True when den[0] is not 0 and their
// magnitudes sum to at most kLargestRoutineValue; then every one of those
// quotients is a finite double.
bool RealisationInRange(const double* num, const double* den, int count);

// A sample time h > 0 whose 2/h (the scale of the bilinear transformation,
// and of the differences' substitutions) lies within 1/kLargestRoutineValue
// .. kLargestRoutineValue.
bool SampleTimeInRange(double h);

// A frequency point whose magnitude is at most kLargestRoutineValue.
bool PointInRange(std::complex<double> z);

}  // namespace linear_detail
