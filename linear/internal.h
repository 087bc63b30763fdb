#pragma once
// Helpers shared by the sources of the linear systems library.

#include <vector>

#include "matrix.h"

namespace linear_detail {

// The leading rows x cols part of m in column order with leading dimension
// ld (>= rows, >= 1); places outside m read as 0.
inline std::vector<double> ColumnMajor(const CMatrix& m, int rows, int cols, int ld)
{
    if (ld < 1) ld = 1;
    std::vector<double> v(static_cast<std::size_t>(ld) * static_cast<std::size_t>(cols > 0 ? cols : 1), 0.0);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i)
            if (i < m.rows && j < m.cols) v[static_cast<std::size_t>(j) * ld + i] = m.data[static_cast<std::size_t>(i) * m.cols + j];
    return v;
}

// A new row-major rows x cols matrix from column-ordered values with
// leading dimension ld.
inline CMatrix* FromColumnMajor(const double* v, int rows, int cols, int ld)
{
    CMatrix* m = new CMatrix(rows, cols, 0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) m->data[static_cast<std::size_t>(i) * cols + j] = v[static_cast<std::size_t>(j) * ld + i];
    return m;
}

inline int ElementCount(const CMatrix* m) { return m ? m->rows * m->cols : 0; }

}  // namespace linear_detail
