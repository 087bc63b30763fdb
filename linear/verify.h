#pragma once
// Checks of the library's input and of its conversions' results: every
// value finite, conjugate pairs in place, and the transfer function
// reproducing the state space's response.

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

// The forward (or backward) difference with step h of the continuous state
// space ca .. cd is the discrete one da .. dd: G_d(z) = G_c(s) with
// s = (z - 1)/h (or (z - 1)/(h z)), checked on the unit circle from a
// tenth of h times scale (the smallest root magnitude, 0 for none) up to
// just below the Nyquist angle, to 1 % as the conversions are.
bool DifferenceMatches(const CMatrix& ca, const CMatrix& cb, const CMatrix& cc, const CMatrix& cd, const CMatrix& da,
                       const CMatrix& db, const CMatrix& dc, const CMatrix& dd, double h, bool backward, double scale);

}  // namespace linear_detail
