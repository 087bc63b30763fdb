#pragma once
// Polynom: a polynomial with real coefficients, highest power first, kept
// in one growable array (grow step 1). Arithmetic works in place; sums and
// products drop leading zero coefficients exactly, so an all-zero result is
// the empty polynomial (no coefficient at all), not the constant 0.

#include "linear/export.h"
#include "mycarray.h"

class KVX_LINEAR_API Polynom {
public:
    // order + 1 coefficients, each 1.0; order -1 gives the empty polynomial.
    explicit Polynom(int order = 0);
    Polynom(const Polynom& other);
    Polynom& operator=(const Polynom&) = delete;
    ~Polynom();

    // Discards the coefficients and sets order + 1 coefficients of 1.0.
    void SetOrder(int order);
    void SetOne();
    void SetZero();

    int GetNrCoefs() const;
    // The coefficient array itself; writing through it changes the polynomial.
    MyCArray<double>* GetCoefficients();

    // Copies the array, then drops leading zeros.
    void SetCoefficients(const MyCArray<double>& coefs);
    // Takes the first n values from the first non-zero one on; n <= 0 gives
    // the empty polynomial.
    void SetCoefficients(const double* coefs, int n);

    // Sums are aligned at the constant term.
    void Add(const Polynom& other);
    void Subtract(const Polynom& other);
    void Multiply(const Polynom& other);
    // f = 0 gives the single coefficient 0; otherwise every coefficient is
    // scaled (no stripping).
    void Multiply(double f);

private:
    void StripLeadingZeros();

    MyCArray<double> coefficients;
};
