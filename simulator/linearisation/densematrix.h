#pragma once
// A small dense matrix for the linearisation's eliminations. Dimensions may
// be 0 (a model without dependent states or algebraic loops), which the
// elimination formulas meet as empty products.

#include <vector>

namespace linearisation {

struct Dense {
    int rows = 0, cols = 0;
    std::vector<double> v;

    Dense() = default;
    Dense(int r, int c) : rows(r), cols(c), v(static_cast<std::size_t>(r) * c, 0.0) {}
    static Dense Identity(int n);
    double& operator()(int r, int c) { return v[static_cast<std::size_t>(r) * cols + c]; }
    double operator()(int r, int c) const { return v[static_cast<std::size_t>(r) * cols + c]; }
};

Dense operator*(const Dense& a, const Dense& b);
Dense operator+(const Dense& a, const Dense& b);
Dense operator-(const Dense& a, const Dense& b);
// The inverse by Gauss-Jordan elimination with partial pivoting; false
// (and the matrix left as it was) when it is singular.
bool Invert(Dense& a);

}  // namespace linearisation
