/*
 * Solves systems of linear equations by Gaussian elimination with row interchanges, for full and
 * for banded column-major matrices, and hands out machine constants by index. A factorization
 * overwrites the matrix with its factors and fills the pivot array; the matching solver reads both
 * unchanged and turns the right-hand side into the solution in place, so one factorization can
 * serve many right-hand sides. The factors of DGEFA belong to DGESL, those of DGBFA to DGBSL and
 * those of DEC to SOL. Apart from constant tables nothing is kept between calls.
 */
#include "kernel/solvers/linpack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "kernel/solvers/fortranblas.h"
#include "kernel/solvers/fortranunits.h"

namespace solvers {

namespace {

// 1-based element (i, j) of a column-major array.
inline std::size_t At(int i, int j, int lda)
{
    // With lda = 4, element (2, 3) lies at 1 + 2 * 4 = 9. The factors are widened before the
    // product, so a large matrix does not overflow int.
    return static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(lda);
}

}  // namespace

void DGEFA(double* a, int lda, int n, int* ipvt, int& info)
{
    info = 0;
    for (int k = 1; k <= n - 1; ++k) {
        // The first entry of largest magnitude from the diagonal down.
        int l = blas::idamax(n - k + 1, &a[At(k, k, lda)]) + k - 1;
        ipvt[k - 1] = l;
        // A column without a nonzero pivot is left as it is and the elimination goes on with the
        // next one; its pivot row is already recorded, and a later zero pivot overwrites info.
        if (a[At(l, k, lda)] == 0.0) {
            info = k;
            continue;
        }
        if (l != k) std::swap(a[At(l, k, lda)], a[At(k, k, lda)]);
        // The multipliers are stored with their sign turned, so the elimination below and the
        // forward pass of DGESL add multiples of a column.
        blas::dscal(n - k, -1.0 / a[At(k, k, lda)], &a[At(k + 1, k, lda)]);
        for (int j = k + 1; j <= n; ++j) {
            double t = a[At(l, j, lda)];
            if (l != k) {
                a[At(l, j, lda)] = a[At(k, j, lda)];
                a[At(k, j, lda)] = t;
            }
            blas::daxpy(n - k, t, &a[At(k + 1, k, lda)], &a[At(k + 1, j, lda)]);
        }
    }
    if (n < 1) return;
    // The last row has nothing to swap with, and the loop stops before it, so its pivot needs a
    // test of its own.
    ipvt[n - 1] = n;
    if (a[At(n, n, lda)] == 0.0) info = n;
}

void DGESL(const double* a, int lda, int n, const int* ipvt, double* b, int job)
{
    if (job == 0) {
        for (int k = 1; k <= n - 1; ++k) {
            int l = ipvt[k - 1];
            double t = b[l - 1];
            if (l != k) {
                b[l - 1] = b[k - 1];
                b[k - 1] = t;
            }
            blas::daxpy(n - k, t, &a[At(k + 1, k, lda)], &b[k]);
        }
        for (int k = n; k >= 1; --k) {
            b[k - 1] /= a[At(k, k, lda)];
            blas::daxpy(k - 1, -b[k - 1], &a[At(1, k, lda)], &b[0]);
        }
        return;
    }
    // Transposed: solve U' y = b, then L' x = y.
    for (int k = 1; k <= n; ++k) {
        double t = blas::ddot(k - 1, &a[At(1, k, lda)], &b[0]);
        b[k - 1] = (b[k - 1] - t) / a[At(k, k, lda)];
    }
    // Undoes L' from the last column back: the multipliers of step k act before its interchange is
    // reversed, the opposite order to the forward pass above.
    for (int k = n - 1; k >= 1; --k) {
        b[k - 1] += blas::ddot(n - k, &a[At(k + 1, k, lda)], &b[k]);
        int l = ipvt[k - 1];
        if (l != k) std::swap(b[l - 1], b[k - 1]);
    }
}

void DGBFA(double* abd, int lda, int n, int ml, int mu, int* ipvt, int& info)
{
    // Row m of the band array holds the diagonal. With ml = 1 and mu = 2, m is 4: element (3, 3)
    // lies in row 4 of column 3 and element (2, 3) in row 3.
    const int m = ml + mu + 1;
    info = 0;
    // Zero the fill-in rows of the first columns that reach into them.
    const int j0 = mu + 2;
    const int j1 = std::min(n, m) - 1;
    for (int jz = j0; jz <= j1; ++jz) {
        for (int i = m + 1 - jz; i <= ml; ++i) abd[At(i, jz, lda)] = 0.0;
    }
    int jz = j1;
    int ju = 0;
    for (int k = 1; k <= n - 1; ++k) {
        // jz runs ahead of k to the last column that the interchange of step k can reach, and
        // clears its fill-in rows before the update reads them.
        ++jz;
        if (jz <= n) {
            for (int i = 1; i <= ml; ++i) abd[At(i, jz, lda)] = 0.0;
        }
        const int lm = std::min(ml, n - k);
        int l = blas::idamax(lm + 1, &abd[At(m, k, lda)]) + m - 1;
        ipvt[k - 1] = l + k - m;
        if (abd[At(l, k, lda)] == 0.0) {
            info = k;
            continue;
        }
        if (l != m) std::swap(abd[At(l, k, lda)], abd[At(m, k, lda)]);
        blas::dscal(lm, -1.0 / abd[At(m, k, lda)], &abd[At(m + 1, k, lda)]);
        // Update only as far as the band reaches after the interchanges.
        ju = std::min(std::max(ju, mu + ipvt[k - 1]), n);
        // A matrix row runs upwards through band storage: one column to the right it lies one row
        // higher, so the pivot row l and the row mm of step k both move up by one for each column.
        int mm = m;
        for (int j = k + 1; j <= ju; ++j) {
            --l;
            --mm;
            double t = abd[At(l, j, lda)];
            if (l != mm) {
                abd[At(l, j, lda)] = abd[At(mm, j, lda)];
                abd[At(mm, j, lda)] = t;
            }
            blas::daxpy(lm, t, &abd[At(m + 1, k, lda)], &abd[At(mm + 1, j, lda)]);
        }
    }
    if (n < 1) return;
    ipvt[n - 1] = n;
    if (abd[At(m, n, lda)] == 0.0) info = n;
}

void DGBSL(const double* abd, int lda, int n, int ml, int mu, const int* ipvt, double* b, int job)
{
    const int m = mu + ml + 1;
    if (job == 0) {
        // Without subdiagonals there are no multipliers and no interchanges, so b is already the
        // right-hand side of the triangular system.
        if (ml != 0) {
            for (int k = 1; k <= n - 1; ++k) {
                int lm = std::min(ml, n - k);
                int l = ipvt[k - 1];
                double t = b[l - 1];
                if (l != k) {
                    b[l - 1] = b[k - 1];
                    b[k - 1] = t;
                }
                blas::daxpy(lm, t, &abd[At(m + 1, k, lda)], &b[k]);
            }
        }
        for (int k = n; k >= 1; --k) {
            b[k - 1] /= abd[At(m, k, lda)];
            // Column k of U has min(k, m) - 1 stored entries above the diagonal: with m = 4,
            // column 2 has one and column 9 has three.
            int lm = std::min(k, m) - 1;
            int la = m - lm;
            int lb = k - lm;
            blas::daxpy(lm, -b[k - 1], &abd[At(la, k, lda)], &b[lb - 1]);
        }
        return;
    }
    for (int k = 1; k <= n; ++k) {
        int lm = std::min(k, m) - 1;
        int la = m - lm;
        int lb = k - lm;
        double t = blas::ddot(lm, &abd[At(la, k, lda)], &b[lb - 1]);
        b[k - 1] = (b[k - 1] - t) / abd[At(m, k, lda)];
    }
    if (ml != 0) {
        for (int k = n - 1; k >= 1; --k) {
            int lm = std::min(ml, n - k);
            b[k - 1] += blas::ddot(lm, &abd[At(m + 1, k, lda)], &b[k]);
            int l = ipvt[k - 1];
            if (l != k) std::swap(b[l - 1], b[k - 1]);
        }
    }
}

void DEC(int n, int ndim, double* a, int* ip, int& ier)
{
    ier = 0;
    if (n < 1) return;
    ip[n - 1] = 1;
    for (int k = 1; k <= n - 1; ++k) {
        int m = k;
        for (int i = k + 1; i <= n; ++i) {
            if (std::abs(a[At(i, k, ndim)]) > std::abs(a[At(m, k, ndim)])) m = i;
        }
        ip[k - 1] = m;
        double t = a[At(m, k, ndim)];
        if (m != k) {
            ip[n - 1] = -ip[n - 1];
            a[At(m, k, ndim)] = a[At(k, k, ndim)];
            a[At(k, k, ndim)] = t;
        }
        if (t == 0.0) {
            ier = k;
            ip[n - 1] = 0;
            return;
        }
        t = 1.0 / t;
        for (int i = k + 1; i <= n; ++i) a[At(i, k, ndim)] = -a[At(i, k, ndim)] * t;
        for (int j = k + 1; j <= n; ++j) {
            // The swap is made even where m equals k, when it changes nothing; a zero t then
            // spares the pass over the column.
            t = a[At(m, j, ndim)];
            a[At(m, j, ndim)] = a[At(k, j, ndim)];
            a[At(k, j, ndim)] = t;
            if (t != 0.0) {
                for (int i = k + 1; i <= n; ++i) a[At(i, j, ndim)] += a[At(i, k, ndim)] * t;
            }
        }
    }
    if (a[At(n, n, ndim)] == 0.0) {
        ier = n;
        ip[n - 1] = 0;
    }
}

void SOL(int n, int ndim, const double* a, double* b, const int* ip)
{
    if (n < 1) return;
    for (int k = 1; k <= n - 1; ++k) {
        int m = ip[k - 1];
        double t = b[m - 1];
        b[m - 1] = b[k - 1];
        b[k - 1] = t;
        for (int i = k + 1; i <= n; ++i) b[i - 1] += a[At(i, k, ndim)] * t;
    }
    for (int k = n; k >= 2; --k) {
        b[k - 1] /= a[At(k, k, ndim)];
        double t = -b[k - 1];
        for (int i = 1; i <= k - 1; ++i) b[i - 1] += a[At(i, k, ndim)] * t;
    }
    b[0] /= a[At(1, 1, ndim)];
}

double D1MACH(int i)
{
    static const double constants[5] = {
        2.2250738585072014e-308,  // 2^-1022
        1.7976931348623157e+308,  // (1 - 2^-53) 2^1024
        1.1102230246251565e-16,   // 2^-53
        2.220446049250313e-16,    // 2^-52
        0.30102999566398120,      // log10(2)
    };
    if (i >= 1 && i <= 5) return constants[i - 1];
    // One list-directed line, as the Fortran original writes it.
    FortranUnits::WriteLine(FortranUnits::standardOutput,
                            " D1MACH(I): I = " + std::to_string(i) + " is out of bounds.");
    return 0.0;
}

int I1MACH(int i)
{
    // Entries 11 to 13 repeat the double-precision ones, as the system's
    // edition has them.
    static const int constants[16] = {5, 6, 7, 6, 32, 4, 2, 31, 2147483647, 2, 53, -1021, 1024, 53, -1021, 1024};
    if (i >= 1 && i <= 16) return constants[i - 1];
    FortranUnits::WriteLine(FortranUnits::standardOutput,
                            " I1MACH(I): I = " + std::to_string(i) + " is out of bounds.");
    return 0;
}

}  // namespace solvers
