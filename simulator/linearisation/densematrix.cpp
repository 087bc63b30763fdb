/*
 * Plain arithmetic on row-major matrices, with an in-place inverse that works on copies. Shapes
 * are not checked: a product needs a.cols equal to b.rows, and a sum or difference needs equal
 * shapes.
 */
#include "simulator/linearisation/densematrix.h"

#include <cmath>
#include <utility>

namespace linearisation {

Dense Dense::Identity(int n)
{
    Dense d(n, n);
    for (int i = 0; i < n; ++i) d(i, i) = 1.0;
    return d;
}

Dense operator*(const Dense& a, const Dense& b)
{
    // The result starts at zero, so an inner dimension of 0 gives a zero matrix: n x 0 times 0 x n
    // is n x n zeros.
    Dense c(a.rows, b.cols);
    for (int i = 0; i < a.rows; ++i)
        for (int k = 0; k < a.cols; ++k)
            for (int j = 0; j < b.cols; ++j) c(i, j) += a(i, k) * b(k, j);
    return c;
}

Dense operator+(const Dense& a, const Dense& b)
{
    Dense c = a;
    for (std::size_t i = 0; i < c.v.size(); ++i) c.v[i] += b.v[i];
    return c;
}

Dense operator-(const Dense& a, const Dense& b)
{
    Dense c = a;
    for (std::size_t i = 0; i < c.v.size(); ++i) c.v[i] -= b.v[i];
    return c;
}

bool Invert(Dense& a)
{
    const int n = a.rows;
    Dense m = a, inv = Dense::Identity(n);
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(m(r, col)) > std::fabs(m(pivot, col))) pivot = r;
        // Written as a negated comparison so that a NaN pivot fails as well as a zero one.
        if (!(std::fabs(m(pivot, col)) > 0.0) || !std::isfinite(m(pivot, col))) return false;
        for (int j = 0; j < n; ++j) {
            std::swap(m(col, j), m(pivot, j));
            std::swap(inv(col, j), inv(pivot, j));
        }
        // Copied first, because the loop overwrites the pivot with 1 while later columns still
        // need the divisor.
        const double d = m(col, col);
        for (int j = 0; j < n; ++j) {
            m(col, j) /= d;
            inv(col, j) /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == col || m(r, col) == 0.0) continue;
            const double f = m(r, col);
            for (int j = 0; j < n; ++j) {
                m(r, j) -= f * m(col, j);
                inv(r, j) -= f * inv(col, j);
            }
        }
    }
    a = std::move(inv);
    return true;
}

}  // namespace linearisation
