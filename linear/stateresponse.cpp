// The state-space response by TB05AD: the first call (balances A when
// asked and) reduces it to Hessenberg form, transforming B and C alike;
// later calls reuse that form.

#include "linear/stateresponse.h"

#include <algorithm>
#include <cmath>

#include "linear/fortran.h"
#include "linear/internal.h"
#include "linear/routinerange.h"

namespace linear_detail {

StateSpaceResponse::StateSpaceResponse(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d,
                                       bool balance)
    : n_(a.rows),
      reduced_(false),
      balance_(balance),
      inRange_(MatricesInRange({&a, &b, &c, &d})),
      d_(ElementCount(&d) > 0 ? d.data[0] : 0.0),
      errorScale_(0.0),
      a_(ColumnMajor(a, a.rows, a.rows, a.rows)),
      b_(ColumnMajor(b, a.rows, 1, a.rows)),
      c_(ColumnMajor(c, 1, a.rows, 1)),
      iwork_(std::max(1, n_)),
      dwork_(std::max(1, 4 * n_ + 8)),
      evre_(std::max(1, n_)),
      evim_(std::max(1, n_)),
      zwork_(std::max(1, n_ * (n_ + 2))),
      hinvb_(std::max(1, n_))
{
}

bool StateSpaceResponse::At(std::complex<double> z, std::complex<double>& g)
{
    errorScale_ = 0.0;
    if (n_ == 0) {
        g = d_;
        return true;
    }
    if (!inRange_ || !PointInRange(z)) return false;
    const int one = 1;
    const int ld = n_;
    const int ldwork = static_cast<int>(dwork_.size());
    const int lzwork = static_cast<int>(zwork_.size());
    double rcond = 0.0;
    std::complex<double> value;
    int info = 0;
    // The first call reduces A ('G'); later calls use the Hessenberg form
    // ('H'). Either balances A first ('B', which also computes its
    // eigenvalues, then 'N' for speed) or estimates the condition of
    // zI - A at every point ('C') for ErrorScale.
    const char* mode = balance_ ? (reduced_ ? "N" : "B") : "C";
    tb05ad_(mode, reduced_ ? "H" : "G", &n_, &one, &one, &z, a_.data(), &ld, b_.data(), &ld,
            c_.data(), &one, &rcond, &value, &one, evre_.data(), evim_.data(), hinvb_.data(), &ld, iwork_.data(),
            dwork_.data(), &ldwork, zwork_.data(), &lzwork, &info, 1, 1);
    if (info < 0) return false;
    // INFO 1 (eigenvalues not found) still leaves the Hessenberg form.
    reduced_ = true;
    if (info == 2 || !std::isfinite(value.real()) || !std::isfinite(value.imag())) return false;
    if (!balance_) {
        double terms = 0.0;
        for (int i = 0; i < n_; ++i) terms += std::fabs(c_[i]) * std::abs(hinvb_[i]);
        errorScale_ = n_ * terms / std::max(rcond, 1e-300);
    }
    g = value + d_;
    return std::isfinite(g.real()) && std::isfinite(g.imag());
}

}  // namespace linear_detail
