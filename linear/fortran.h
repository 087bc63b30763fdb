#pragma once
// Prototypes of the SLICOT and LAPACK routines that `linear` calls, in
// gfortran's calling convention: lower-case names with a trailing
// underscore, every argument by address, INTEGER as int, and one hidden
// length (size_t) per CHARACTER argument after all other arguments.
//
// The routines are linked into the library from the static archives and are
// not visible outside it; see xerbla.cpp for why.

#include <complex>
#include <cstddef>

#ifdef __cplusplus
extern "C" {
#endif

// State space to zeros, poles and gain of every input/output channel.
void tb04cd_(const char* jobd, const char* equil, const int* n, const int* m, const int* p,
             const int* npz, double* a, const int* lda, double* b, const int* ldb, double* c,
             const int* ldc, const double* d, const int* ldd, int* nz, const int* ldnz, int* np,
             const int* ldnp, double* zerosr, double* zerosi, double* polesr, double* polesi,
             double* gains, const int* ldgain, const double* tol, int* iwork, double* dwork,
             const int* ldwork, int* info, std::size_t jobd_len, std::size_t equil_len);

// Transfer-function matrix (rows or columns over common denominators) to a
// minimal state space.
void td04ad_(const char* rowcol, const int* m, const int* p, const int* index, const double* dcoeff,
             const int* lddcoe, double* ucoeff, const int* lduco1, const int* lduco2, int* nr,
             double* a, const int* lda, double* b, const int* ldb, double* c, const int* ldc,
             double* d, const int* ldd, const double* tol, int* iwork, double* dwork,
             const int* ldwork, int* info, std::size_t rowcol_len);

// State space to transfer-function polynomials of every channel.
void tb04bd_(const char* jobd, const char* order, const char* equil, const int* n, const int* m,
             const int* p, const int* md, double* a, const int* lda, double* b, const int* ldb,
             double* c, const int* ldc, const double* d, const int* ldd, int* ign,
             const int* ldign, int* igd, const int* ldigd, double* gn, double* gd,
             const double* tol, int* iwork, double* dwork, const int* ldwork, int* info,
             std::size_t jobd_len, std::size_t order_len, std::size_t equil_len);

// Balance & truncate model reduction of a stable system.
void ab09ad_(const char* dico, const char* job, const char* equil, const char* ordsel,
             const int* n, const int* m, const int* p, int* nr, double* a, const int* lda,
             double* b, const int* ldb, double* c, const int* ldc, double* hsv, const double* tol,
             int* iwork, double* dwork, const int* ldwork, int* iwarn, int* info,
             std::size_t dico_len, std::size_t job_len, std::size_t equil_len,
             std::size_t ordsel_len);

// Hankel-norm approximation of the ALPHA-stable part of a system.
void ab09ed_(const char* dico, const char* equil, const char* ordsel, const int* n, const int* m,
             const int* p, int* nr, const double* alpha, double* a, const int* lda, double* b,
             const int* ldb, double* c, const int* ldc, double* d, const int* ldd, int* ns,
             double* hsv, const double* tol1, const double* tol2, int* iwork, double* dwork,
             const int* ldwork, int* iwarn, int* info, std::size_t dico_len,
             std::size_t equil_len, std::size_t ordsel_len);

// Value of a rational function at one frequency on the imaginary axis.
void td05ad_(const char* unitf, const char* output, const int* np1, const int* mp1,
             const double* w, const double* a, const double* b, double* valr, double* vali,
             int* info, std::size_t unitf_len, std::size_t output_len);

// Frequency response C (freq I - A)^-1 B of a state space at one complex
// frequency; the first call reduces A to Hessenberg form for the others.
void tb05ad_(const char* baleig, const char* inita, const int* n, const int* m, const int* p,
             const std::complex<double>* freq, double* a, const int* lda, double* b, const int* ldb,
             double* c, const int* ldc, double* rcond, std::complex<double>* g, const int* ldg,
             double* evre, double* evim, std::complex<double>* hinvb, const int* ldhinv, int* iwork,
             double* dwork, const int* ldwork, std::complex<double>* zwork, const int* lzwork,
             int* info, std::size_t baleig_len, std::size_t inita_len);

// Bilinear transformation between continuous and discrete state spaces.
void ab04md_(const char* type, const int* n, const int* m, const int* p, const double* alpha,
             const double* beta, double* a, const int* lda, double* b, const int* ldb, double* c,
             const int* ldc, double* d, const int* ldd, int* iwork, double* dwork,
             const int* ldwork, int* info, std::size_t type_len);

// Machine constants ("Epsilon" and others).
double dlamch_(const char* cmach, std::size_t cmach_len);

// The argument-error reporter that SLICOT, LAPACK and BLAS call; defined in
// xerbla.cpp.
int xerbla_(const char* srname, const int* info, std::size_t srname_len);

#ifdef __cplusplus
}  // extern "C"
#endif
