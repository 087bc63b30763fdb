#pragma once
// The discrete Fourier transform of the FFT analysis: a mixed-radix FFT for
// any length whose prime factors do not exceed 37 (radices 10, 8, 5, 4, 3
// and 2 with dedicated butterflies, other primes with a general one).

// Forward transform X[k] = sum_j x[j] exp(-2 pi i j k / n), not scaled.
// im may be null (all zero). The output arrays must not overlap the input.
// Returns 1, or 0 (with a line on the error output) for n = 0, a length
// with a prime factor above 37, or a missing real input or output array.
int fft(unsigned n, const double* re, const double* im, double* outRe, double* outIm);

// The factors of n in the order the passes use them (at most
// kFftMaxFactors); 0 when n is 0 or cannot be transformed.
constexpr int kFftMaxFactors = 20;
int FftFactors(unsigned n, int factors[kFftMaxFactors]);
