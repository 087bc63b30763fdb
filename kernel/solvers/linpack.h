#pragma once
// Dense and banded LU factorization with partial pivoting (LINPACK's
// DGEFA/DGESL/DGBFA/DGBSL and the DEC/SOL pair of Moler's algorithm) and the
// machine constants D1MACH/I1MACH, with the increment of the solvers'
// difference quotients.
//
// Matrices are column-major with leading dimension lda; pivot indices and
// the INFO/IER reports are 1-based, as the implicit solvers expect. The
// factors hold U and the negated multipliers of L. A singular matrix is
// reported (the step of the zero pivot), never trapped; solving with such
// factors divides by zero, so callers solve only after a zero report.

#include <cmath>

namespace solvers {

// Factorizes a (n x n). ipvt[k-1] is the row swapped with row k at step k;
// info = 0, or the last k with U(k,k) = 0 (the factorization goes on).
void DGEFA(double* a, int lda, int n, int* ipvt, int& info);
// Solves with the factors of DGEFA: A x = b (job = 0) or A' x = b (job != 0);
// b is overwritten by x.
void DGESL(const double* a, int lda, int n, const int* ipvt, double* b, int job);

// Band storage: element (i, j) lies in row i - j + m of column j, with
// m = ml + mu + 1; the array has at least 2 ml + mu + 1 rows, the first ml of
// which take the fill-in.
void DGBFA(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info);
void DGBSL(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job);

// Moler's pair: ip[k-1] (k < n) the pivot rows, ip[n-1] = (-1)^(interchanges)
// or 0 when singular; ier = 0, or the step k of the first zero pivot, where
// the factorization stops.
void DEC(int n, int ndim, double* a, int* ip, int& ier);
// Solves A x = b with the factors of DEC (only after ier = 0).
void SOL(int n, int ndim, const double* a, double* b, const int* ip);

// Constants of IEEE double arithmetic (i = 1..5) and of 32-bit integers and
// the Fortran units (i = 1..16). An index outside writes one line to
// standard output and gives 0.
double D1MACH(int i);
int I1MACH(int i);

// The relative increment of the difference-quotient iteration matrices of
// the implicit solvers: the cube root of the unit round-off, not its square
// root. The Newton iteration needs the matrix to a few digits only, and a
// truncation error in a difference quotient keeps every linear invariant of
// the model (a conservation law holds at y + del as at y), while a rounding
// error breaks it: with the square root, the rounding of a residual a stiff
// predictor has made large (1e-12 where the increment changes it by 1e-16)
// moved a conserved sum by 1e-20 per step on the pyrolysis problem E5,
// whose answer lies at 1e-22.
inline double DifferenceIncrement(double uround) { return std::cbrt(uround); }

}  // namespace solvers
