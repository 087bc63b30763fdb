// LinearSystem: balanced realisation and the gain queries.

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "linear/fortran.h"
#include "linear/heldforms.h"
#include "linear/internal.h"
#include "linear/linearsystem.h"
#include "linear/messages.h"
#include "linear/routinerange.h"
#include "linear/stateresponse.h"

using linear_detail::ColumnMajor;
using linear_detail::ElementCount;
using linear_detail::FromColumnMajor;
using linear_detail::ShowMessage;

namespace {

// The common entry test of the gain queries: false when a polynomial is
// missing (silently) or empty (with the message).
bool PolynomsPresent(const CMatrix* num, const CMatrix* den)
{
    if (!num || !den) return false;
    if (ElementCount(num) < 1 || ElementCount(den) < 1) {
        ShowMessage("No transfer function available");
        return false;
    }
    return true;
}

// The ratio of the numerator's to the denominator's first coefficient that
// `accept` takes, looking from the leading one (or from the lowest one with
// fromLowest); 0 when either has none.
template <class Accept>
double CoefficientRatio(const CMatrix* num, const CMatrix* den, bool fromLowest, Accept accept)
{
    auto find = [&](const CMatrix* m, double& v) {
        const int n = ElementCount(m);
        for (int k = 0; k < n; ++k) {
            const double c = m->data[fromLowest ? n - 1 - k : k];
            if (accept(c)) {
                v = c;
                return true;
            }
        }
        return false;
    };
    double a, b;
    return find(num, a) && find(den, b) ? a / b : 0.0;
}

double Sum(const CMatrix* m)
{
    double s = 0.0;
    for (int i = 0; i < ElementCount(m); ++i) s += m->data[i];
    return s;
}

double Last(const CMatrix* m) { return m->data[ElementCount(m) - 1]; }

}  // namespace

int LinearSystem::BalanceABCD()
{
    if (!A || !B || !C || !D) return 0;
    const int n = A->rows;
    if (n == 0 || B->cols < 1 || C->rows < 1) return 0;
    if (!linear_detail::MatricesInRange({A, B, C, D})) {
        linear_detail::ShowError(linear_detail::kOutOfRange);
        return 0;
    }
    HeldForms before = TakeForms();

    // The balanced realisation of the first input-output path.
    const int one = 1;
    std::vector<double> a = ColumnMajor(*A, n, n, n);
    std::vector<double> b = ColumnMajor(*B, n, 1, n);
    std::vector<double> c = ColumnMajor(*C, 1, n, 1);
    double d = ElementCount(D) > 0 ? D->data[0] : 0.0;
    std::vector<double> hsv(n);
    const double zero = 0.0;
    int nr = n;
    int iwarn = 0, info = 0;
    int iwork[1] = {0};
    const int ldw1 = n * (2 * n + std::max(n, 1) + 5) + n * (n + 1) / 2;
    int ldwork = 2 * std::max(1, ldw1);
    std::vector<double> dwork(ldwork);
    ab09ad_("C", "B", "N", "F", &n, &one, &one, &nr, a.data(), &n, b.data(), &n, c.data(), &one, hsv.data(),
            &zero, iwork, dwork.data(), &ldwork, &iwarn, &info, 1, 1, 1, 1);
    if (info == 2) {
        // Not stable: balance the stable part and keep the unstable one.
        a = ColumnMajor(*A, n, n, n);
        b = ColumnMajor(*B, n, 1, n);
        c = ColumnMajor(*C, 1, n, 1);
        d = ElementCount(D) > 0 ? D->data[0] : 0.0;
        nr = n;
        int ns = 0;
        const double alpha = -0.6;
        const int m = 1, p = 1;
        const int ldw2 = n * (m + p + 2) + 2 * m * p + std::min(n, m) + std::max(3 * m + 1, std::min(n, m) + p);
        ldwork = 2 * std::max(1, std::max(ldw1, ldw2));
        dwork.assign(ldwork, 0.0);
        ab09ed_("C", "N", "F", &n, &one, &one, &nr, &alpha, a.data(), &n, b.data(), &n, c.data(), &one, &d, &one,
                &ns, hsv.data(), &zero, &zero, iwork, dwork.data(), &ldwork, &iwarn, &info, 1, 1, 1);
    }
    if (info != 0 || nr < 0 || nr > n) return 0;

    // A non-minimal system comes back with a lower order: the minimal
    // balanced realisation replaces the held one.
    CMatrix* na = FromColumnMajor(a.data(), nr, nr, n);
    CMatrix* nb = FromColumnMajor(b.data(), nr, 1, n);
    CMatrix* nc = FromColumnMajor(c.data(), 1, nr, 1);
    CMatrix* nd = new CMatrix(1, 1, 0);
    nd->data[0] = d;
    FreeMatrices();
    A = na;
    B = nb;
    C = nc;
    D = nd;
    orders[0] = nr;
    if (!StateSpaceToTransferFunction(1) || !StateSpaceToZerosPoles() || !VerifyConversion())
        return RefuseSetting(before, 0);
    return 1;
}

namespace {

// The response at z = 1 of a discrete state space; false when 1 is (or
// numerically is) a pole. The coefficient sums lose it when the poles crowd
// around z = 1.
bool DiscreteSteadyState(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d, double& value)
{
    linear_detail::StateSpaceResponse response(a, b, c, d, true);
    std::complex<double> g;
    if (!response.At(1.0, g)) return false;
    value = g.real();
    return true;
}

}  // namespace

double LinearSystem::GetSteadyStateGain()
{
    if (!PolynomsPresent(numerator, denominator)) return 0.0;
    if (sampleTime <= 0.0) {
        const double d0 = Last(denominator);
        return d0 == 0.0 ? 0.0 : Last(numerator) / d0;
    }
    if (FormsValid()) {
        double g;
        return DiscreteSteadyState(*A, *B, *C, *D, g) ? g : 0.0;
    }
    const double sd = Sum(denominator);
    return sd == 0.0 ? 0.0 : Sum(numerator) / sd;
}

int LinearSystem::GetSteadyStateInfinity()
{
    if (ElementCount(numerator) < 1 || ElementCount(denominator) < 1) return 1;
    if (sampleTime <= 0.0) return Last(denominator) == 0.0 ? 1 : 0;
    if (FormsValid()) {
        double g;
        return DiscreteSteadyState(*A, *B, *C, *D, g) ? 0 : 1;
    }
    return Sum(denominator) == 0.0 ? 1 : 0;
}

double LinearSystem::GetSystemGain()
{
    if (!PolynomsPresent(numerator, denominator)) return 0.0;
    return CoefficientRatio(numerator, denominator, true, [](double c) { return c != 0.0; });
}

double LinearSystem::GetRootLocusGain()
{
    if (!PolynomsPresent(numerator, denominator)) return 0.0;
    return CoefficientRatio(numerator, denominator, false, [](double c) { return c != 0.0; });
}

double LinearSystem::GetAdjustedRootLocusGain()
{
    if (!PolynomsPresent(numerator, denominator)) return 0.0;
    double big = 0.0;
    for (int i = 0; i < ElementCount(numerator); ++i) big = std::max(big, std::fabs(numerator->data[i]));
    if (big == 0.0) return 0.0;
    return CoefficientRatio(numerator, denominator, false, [big](double c) { return std::fabs(c) / big > 1e-8; });
}
