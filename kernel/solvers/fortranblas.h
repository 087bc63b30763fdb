#pragma once
// The LAPACK and BLAS routines the engine's solvers call, with gfortran's
// calling convention: every argument by pointer, Fortran INTEGER as int,
// and the hidden lengths of character arguments (size_t) after all others.
// IDAMAX returns a 1-based index, as Fortran callers expect.

#include <cstddef>

#ifdef __cplusplus
extern "C" {
#endif

// LAPACK
double dlamch_(const char* cmach, std::size_t cmach_len);
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info);
void dgbsv_(const int* n, const int* kl, const int* ku, const int* nrhs, double* ab, const int* ldab, int* ipiv,
            double* b, const int* ldb, int* info);

// BLAS level 1
int idamax_(const int* n, const double* x, const int* incx);
void dscal_(const int* n, const double* a, double* x, const int* incx);
void daxpy_(const int* n, const double* a, const double* x, const int* incx, double* y, const int* incy);
double ddot_(const int* n, const double* x, const int* incx, const double* y, const int* incy);
double dnrm2_(const int* n, const double* x, const int* incx);
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void drot_(const int* n, double* x, const int* incx, double* y, const int* incy, const double* c, const double* s);
void drotg_(double* a, double* b, double* c, double* s);

// BLAS level 2
void dgemv_(const char* trans, const int* m, const int* n, const double* alpha, const double* a, const int* lda,
            const double* x, const int* incx, const double* beta, double* y, const int* incy,
            std::size_t trans_len);
void dtrsv_(const char* uplo, const char* trans, const char* diag, const int* n, const double* a, const int* lda,
            double* x, const int* incx, std::size_t uplo_len, std::size_t trans_len, std::size_t diag_len);
#ifdef __cplusplus
}  // extern "C"
#endif

namespace solvers::blas {

// Stride-1 conveniences for the solvers' inner loops.
inline int idamax(int n, const double* x)
{
    const int one = 1;
    return idamax_(&n, x, &one);
}
inline void dscal(int n, double a, double* x)
{
    const int one = 1;
    dscal_(&n, &a, x, &one);
}
inline void daxpy(int n, double a, const double* x, double* y)
{
    const int one = 1;
    daxpy_(&n, &a, x, &one, y, &one);
}
inline double ddot(int n, const double* x, const double* y)
{
    const int one = 1;
    return ddot_(&n, x, &one, y, &one);
}
inline double dnrm2(int n, const double* x)
{
    const int one = 1;
    return dnrm2_(&n, x, &one);
}
inline void dcopy(int n, const double* x, double* y)
{
    const int one = 1;
    dcopy_(&n, x, &one, y, &one);
}

}  // namespace solvers::blas
