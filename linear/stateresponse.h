#pragma once
// The response C (zI - A)^-1 B + D of a state space's first input-output
// path at complex points z. A is reduced to Hessenberg form once (and
// balanced first when asked), so every further point costs O(n^2) and keeps
// the accuracy of the state space, however badly the transfer-function
// coefficients of the same system would evaluate.

#include <complex>
#include <vector>

#include "matrix.h"

namespace linear_detail {

class StateSpaceResponse {
public:
    StateSpaceResponse(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d, bool balance);

    // False when z is an eigenvalue of A, or numerically one, and when z or
    // the state space is beyond the range the routine takes
    // (routinerange.h).
    bool At(std::complex<double> z, std::complex<double>& g);

    // After a successful At without balancing: the size of the terms whose
    // sum gave g - D divided by the reciprocal condition of zI - A, a scale
    // of the rounding error of g (to be multiplied by the unit round-off);
    // 0 with balancing, which estimates no condition.
    double ErrorScale() const { return errorScale_; }

private:
    int n_;
    bool reduced_;
    bool balance_;
    bool inRange_;
    double d_;
    double errorScale_;
    std::vector<double> a_, b_, c_;
    std::vector<int> iwork_;
    std::vector<double> dwork_, evre_, evim_;
    std::vector<std::complex<double>> zwork_, hinvb_;
};

}  // namespace linear_detail
