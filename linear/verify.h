#pragma once
// Checks of the library's input and of its conversions' results: every
// value finite, conjugate pairs in place, and the transfer function
// reproducing the state space's response.

#include <complex>
#include <functional>
#include <vector>

#include "linear/linearsystem.h"

namespace linear_detail {

// Above this order the conversions' work arrays (n^2 values, n^3 work) are
// out of proportion, and the polynomial coefficients have long left the
// range of doubles.
constexpr int kMaxOrder = 1000;
inline constexpr char kOrderTooHigh[] = "The order of the system is too high";
inline constexpr char kMissingArray[] = "Missing array for the results";
inline constexpr char kNegativeOrder[] = "The order of the system cannot be negative";
inline constexpr char kInaccurate[] =
    "The forms of the system do not agree: the conversion between them is too inaccurate at this order";

// An order below 0 or above kMaxOrder: shows which and returns true.
bool OrderRefused(int order);

bool AllFinite(const double* v, int n);
bool AllFinite(const CMatrix* m);
bool AllFinite(const MyCArray<Complex*>& roots);

// Every root with an imaginary part is directly followed by its conjugate.
bool ConjugatesPaired(const MyCArray<Complex*>& roots);

// The transfer function num/den (columns, highest power first) gives the
// response of the state space at points spread over the band of the roots:
// on the imaginary axis to 1 % wherever the response is within 60 dB of the
// largest value checked (a continuous system's frequency data come from its
// coefficients); on the unit circle for a discrete system, whose data come
// from its state space, within the rounding that evaluating or building the
// coefficients allows there. Points on a pole prove nothing either way.
bool TransferFunctionMatchesStateSpace(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d,
                                       const CMatrix& num, const CMatrix& den, const MyCArray<Complex*>& zeros,
                                       const MyCArray<Complex*>& poles, bool discrete);

// factor * prod(s - z) / prod(s - p) over the roots (a complex root and its
// conjugate both listed); false at a root.
bool ProductOfRoots(const std::vector<std::complex<double>>& zeros, const std::vector<std::complex<double>>& poles,
                    double factor, std::complex<double> s, std::complex<double>& value);
std::vector<std::complex<double>> RootsOf(const MyCArray<Complex*>& roots);

// How closely FormsGiveResponse wants the forms to give the response: half
// the 1 % the frequency data are held to, as the points checked cannot be
// everywhere.
constexpr double kFormTolerance = 5e-3;

// The state space a .. d and the transfer function num/den (evaluated as
// the frequency data evaluate it) of a continuous system whose roots are
// zeros and poles both give the response reference(s) (false: no value
// there) to kFormTolerance wherever it is within 60 dB of the largest value
// checked, at points spread densely over the band of the roots and over the
// peaks of its lightly damped poles. Nothing is excused for rounding: a form
// whose own rounding hides the system is no form of it. The reference is
// the product of the zeros and poles a system was made from (the
// coefficients of a Butterworth prototype of order 100 reach 1e27 and give
// -170 dB at its cut-off; the roots the routine finds in a state space made
// from them lie partly in the right half-plane), or a filter's prototype at
// the transformed frequency.
bool FormsGiveResponse(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d, const CMatrix& num,
                       const CMatrix& den, const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles,
                       const std::function<bool(std::complex<double>, std::complex<double>&)>& reference);

// The forward (or backward) difference with step h of the continuous state
// space ca .. cd is the discrete one da .. dd: G_d(z) = G_c(s) with
// s = (z - 1)/h (or (z - 1)/(h z)), checked on the unit circle from a
// tenth of h times scale (the smallest root magnitude, 0 for none) up to
// just below the Nyquist angle, to 1 % as the conversions are.
bool DifferenceMatches(const CMatrix& ca, const CMatrix& cb, const CMatrix& cc, const CMatrix& cd, const CMatrix& da,
                       const CMatrix& db, const CMatrix& dc, const CMatrix& dd, double h, bool backward, double scale);

// Two continuous state spaces give the same response, to 1 % wherever the
// first's is within 60 dB of its largest value checked, at points spread
// densely over the band of the first's roots zeros and poles: the way back
// from a discrete form gives the system that was discretised.
bool SameContinuousResponse(const CMatrix& a1, const CMatrix& b1, const CMatrix& c1, const CMatrix& d1,
                            const CMatrix& a2, const CMatrix& b2, const CMatrix& c2, const CMatrix& d2,
                            const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles);

}  // namespace linear_detail
