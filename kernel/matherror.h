#pragma once
// Checked calls of the mathematical library. There is no math-error hook to
// install, so these wrappers classify the library's errors themselves and
// throw the engine's error text; they never return a value for an error.
//
// Classified as errors: domain errors, poles (singularities) and overflow of
// a finite argument. Underflow is not an error: the result is the library's.

namespace kernel {

// Math-error kinds, as numbered in the error texts.
enum MathErrorType {
    mathDomain = 1,
    mathSingularity = 2,
    mathOverflow = 3,
    mathUnderflow = 4,
    mathTotalLoss = 5,
    mathPartialLoss = 6,
};

// Formats the text of the error (with the function name and the first
// argument) into a per-thread buffer of 1024 characters and throws it.
[[noreturn]] void ThrowMathError(int type, const char* function, double argument);

double CheckedFmod(double x, double y);
double CheckedPow(double x, double y);
double CheckedSinh(double x);
double CheckedCosh(double x);
double CheckedTanh(double x);

}  // namespace kernel
