// LinearSystem: the setting members and the conversions that keep the state
// space, the transfer function and the zeros/poles/gain form consistent.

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
#include "linear/verify.h"

using linear_detail::AllFinite;
using linear_detail::ColumnMajor;
using linear_detail::ElementCount;
using linear_detail::FromColumnMajor;
using linear_detail::kInaccurate;
using linear_detail::kMaxOrder;
using linear_detail::kOutOfRange;
using linear_detail::MatricesInRange;
using linear_detail::kOrderTooHigh;
using linear_detail::OrderRefused;
using linear_detail::ShowError;
using linear_detail::ShowMessage;

namespace {

const char kNoMatrices[] = "No matrices available";
const char kNoTransferFunction[] = "No transfer function available";
const char kIncorrectTransferFunction[] = "Incorrect transfer function";
const char kNotFinite[] = "The system data contain a value that is not a finite number";
const char kIncorrectRoots[] = "Incorrect zeros or poles";
const char kNoConjugate[] = "A complex zero or pole must be followed by its conjugate";

// Multiplies p by the factor of one root: (s - r) for a real root, the
// quadratic of the pair r, conj(r) for a complex one.
void MultiplyByRoot(Polynom& p, const Complex& r)
{
    Polynom factor(-1);
    if (r.im != 0.0) {
        const double q[3] = {1.0, -2.0 * r.re, r.re * r.re + r.im * r.im};
        factor.SetCoefficients(q, 3);
    } else {
        const double q[2] = {1.0, -r.re};
        factor.SetCoefficients(q, 2);
    }
    p.Multiply(factor);
}

// The polynomial with the given roots, monic; a complex root stands for
// itself and the conjugate that follows it in the list.
void PolynomFromRoots(Polynom& p, const MyCArray<Complex*>& roots)
{
    p.SetOrder(0);
    for (int i = 0; i < roots.GetSize(); ++i) {
        const Complex& r = *roots.items[i];
        MultiplyByRoot(p, r);
        if (r.im != 0.0) ++i;  // its conjugate
    }
}

// Lowest-order non-zero coefficient (searching from the constant term).
bool LowestNonZero(const MyCArray<double>& c, double& value)
{
    for (int i = c.GetSize() - 1; i >= 0; --i) {
        if (c.items[i] != 0.0) {
            value = c.items[i];
            return true;
        }
    }
    return false;
}

// The tolerance handed to the routines: a value that is not finite, or of
// 1 and above, decides no rank sensibly (and has made them write out of
// bounds); they then choose their own.
double UsableTolerance(double tol) { return std::isfinite(tol) && tol < 1.0 ? tol : 0.0; }

CMatrix* ColumnFrom(const double* values, int count)
{
    CMatrix* m = new CMatrix(count, 1, 0);
    for (int i = 0; i < count; ++i) m->data[i] = values[i];
    return m;
}

}  // namespace

// ---- Setting members -------------------------------------------------------

int LinearSystem::SetABCD(double* a, double* b, double* c, double* d, int n, int m, int p, int /*flag*/)
{
    // Refused input changes nothing; non-finite values would never leave
    // the numerical routines' iterations. A negative order is told before
    // one that is too high.
    if (OrderRefused(std::min({n, m, p})) || OrderRefused(std::max({n, m, p}))) return 0;
    if ((n * n > 0 && !a) || (n * m > 0 && !b) || (p * n > 0 && !c) || (p * m > 0 && !d)) {
        ShowMessage(kNoMatrices);
        return 0;
    }
    if (!AllFinite(a, n * n) || !AllFinite(b, n * m) || !AllFinite(c, p * n) || !AllFinite(d, p * m)) {
        ShowMessage(kNotFinite);
        return 0;
    }
    if (!linear_detail::ValuesInRange({{a, n * n}, {b, n * m}, {c, p * n}, {d, p * m}})) {
        ShowError(kOutOfRange);
        return 0;
    }
    HeldForms before = TakeForms();
    Clear();
    A = new CMatrix(n, n, 0);
    B = new CMatrix(n, m, 0);
    C = new CMatrix(p, n, 0);
    D = new CMatrix(p, m, 0);
    if (n * n > 0) *A = a;
    if (n * m > 0) *B = b;
    if (p * n > 0) *C = c;
    if (p * m > 0) *D = d;
    orders[0] = n;
    if (!StateSpaceToZerosPoles() || !ZerosPolesToTransferFunction(gain, 0) || !VerifyConversion())
        return RefuseSetting(before, 0);
    return UpdateContinuousCounterpart();
}

int LinearSystem::SetABCD(CMatrix& a, CMatrix& b, CMatrix& c, CMatrix& d, int /*flag*/)
{
    if (a.rows > kMaxOrder || b.cols > kMaxOrder || c.rows > kMaxOrder) {
        ShowMessage(kOrderTooHigh);
        return 0;
    }
    if (!AllFinite(&a) || !AllFinite(&b) || !AllFinite(&c) || !AllFinite(&d)) {
        ShowMessage(kNotFinite);
        return 0;
    }
    if (!MatricesInRange({&a, &b, &c, &d})) {
        ShowError(kOutOfRange);
        return 0;
    }
    // The arguments may be this object's own matrices: copy them first.
    CMatrix* na = new CMatrix(a);
    CMatrix* nb = new CMatrix(b);
    CMatrix* nc = new CMatrix(c);
    CMatrix* nd = new CMatrix(d);
    HeldForms before = TakeForms();
    Clear();
    A = na;
    B = nb;
    C = nc;
    D = nd;
    orders[0] = A->rows;
    if (!StateSpaceToZerosPoles() || !ZerosPolesToTransferFunction(gain, 0) || !VerifyConversion())
        return RefuseSetting(before, 0);
    return UpdateContinuousCounterpart();
}

int LinearSystem::StoreTransferPolynoms(const double* num, const double* den, int count)
{
    // The arrays may be this object's own polynomials: copy them first.
    std::vector<double> n(num, num + std::max(count, 0));
    std::vector<double> d(den, den + std::max(count, 0));
    Clear();
    numerator = ColumnFrom(n.data(), std::max(count, 0));
    denominator = ColumnFrom(d.data(), std::max(count, 0));
    return 1;
}

int LinearSystem::SetTransferPolynoms(double* num, double* den, int order, int flag)
{
    if (OrderRefused(order)) return 0;
    if (!num || !den) {
        ShowMessage(kNoTransferFunction);
        return 0;
    }
    if (!AllFinite(num, order + 1) || !AllFinite(den, order + 1)) {
        ShowMessage(kNotFinite);
        return 0;
    }
    // A denominator of zeros describes no system; refused before the held
    // one is replaced.
    if (std::all_of(den, den + order + 1, [](double v) { return v == 0.0; })) {
        ShowMessage(kIncorrectTransferFunction);
        return 0;
    }
    HeldForms before = TakeForms();
    StoreTransferPolynoms(num, den, order + 1);
    orders[1] = order;
    if (!TransferFunctionToStateSpace(flag) || !StateSpaceToZerosPoles() || !VerifyConversion())
        return RefuseSetting(before, 1);
    return UpdateContinuousCounterpart();
}

int LinearSystem::SetTransferPolynoms(Polynom& num, Polynom& den)
{
    const int nn = num.GetNrCoefs();
    const int nd = den.GetNrCoefs();
    const int len = std::max(nn, nd);
    if (len == 0) {
        ShowMessage(kNoTransferFunction);
        return 0;
    }
    std::vector<double> n(static_cast<std::size_t>(len), 0.0);
    std::vector<double> d(static_cast<std::size_t>(len), 0.0);
    for (int i = 0; i < nn; ++i) n[len - nn + i] = num.GetCoefficients()->items[i];
    for (int i = 0; i < nd; ++i) d[len - nd + i] = den.GetCoefficients()->items[i];
    return SetTransferPolynoms(n.data(), d.data(), len - 1, 0);
}

int LinearSystem::SetZerosPoles(double* zRe, double* zIm, double* pRe, double* pIm, int n, double k,
                                int gainKind, int flag)
{
    if (OrderRefused(n)) return 0;
    if (n > 0 && (!zRe || !zIm || !pRe || !pIm)) {
        ShowMessage(kIncorrectRoots);
        return 0;
    }
    MyCArray<Complex*> z;
    MyCArray<Complex*> p;
    for (int i = 0; i < n; ++i) z.Add(new Complex{zRe[i], zIm[i]});
    for (int i = 0; i < n; ++i) p.Add(new Complex{pRe[i], pIm[i]});
    const int result = SetZerosPoles(z, p, k, gainKind, flag);
    z.DeleteAll();
    p.DeleteAll();
    return result;
}

int LinearSystem::SetZerosPoles(MyCArray<Complex*>& newZeros, MyCArray<Complex*>& newPoles, double k,
                                int gainKind, int flag)
{
    if (newZeros.GetSize() > kMaxOrder || newPoles.GetSize() > kMaxOrder) {
        ShowMessage(kOrderTooHigh);
        return 0;
    }
    if (!std::isfinite(k) || !AllFinite(newZeros) || !AllFinite(newPoles)) {
        ShowMessage(kNotFinite);
        return 0;
    }
    // The polynomial builder reads a complex root and skips the next one.
    if (!linear_detail::ConjugatesPaired(newZeros) || !linear_detail::ConjugatesPaired(newPoles)) {
        ShowMessage(kNoConjugate);
        return 0;
    }
    // The lists may be this object's own: take the values before emptying.
    std::vector<Complex> z, p;
    for (int i = 0; i < newZeros.GetSize(); ++i) z.push_back(*newZeros.items[i]);
    for (int i = 0; i < newPoles.GetSize(); ++i) p.push_back(*newPoles.items[i]);
    HeldForms before = TakeForms();
    EmptyRootLists();
    for (const Complex& c : z) zeros.Add(new Complex(c));
    for (const Complex& c : p) poles.Add(new Complex(c));
    orders[2] = static_cast<int>(std::max(z.size(), p.size()));
    if (!ZerosPolesToTransferFunction(k, gainKind)) return RefuseSetting(before, 2);
    const double factor = ProductFactor();
    if (!TransferFunctionToStateSpace(flag) || !VerifyConversion() || !VerifyZerosPoles(factor))
        return RefuseSetting(before, 2);
    return UpdateContinuousCounterpart();
}

// ---- Getters --------------------------------------------------------------

int LinearSystem::GetABCD(double* a, double* b, double* c, double* d)
{
    if (!A || !B || !C || !D) {
        ShowMessage(kNoMatrices);
        return 0;
    }
    if (orders[0] < 0) return 0;
    if ((!a && ElementCount(A) > 0) || (!b && ElementCount(B) > 0) || (!c && ElementCount(C) > 0) ||
        (!d && ElementCount(D) > 0)) {
        ShowMessage(linear_detail::kMissingArray);
        return 0;
    }
    // The setting members keep no form beyond the doubles; never hand one out.
    if (!AllFinite(A) || !AllFinite(B) || !AllFinite(C) || !AllFinite(D)) return 0;
    std::copy(A->data, A->data + ElementCount(A), a);
    std::copy(B->data, B->data + ElementCount(B), b);
    std::copy(C->data, C->data + ElementCount(C), c);
    std::copy(D->data, D->data + ElementCount(D), d);
    return 1;
}

int LinearSystem::GetTransferPolynoms(double* num, double* den)
{
    if (!numerator || !denominator) {
        ShowMessage(kNoTransferFunction);
        return 0;
    }
    if (orders[1] < 0) return 0;
    if (orders[1] + 1 != ElementCount(numerator) || orders[1] + 1 != ElementCount(denominator)) {
        ShowMessage("Error in transfer function polynoms");
        return 0;
    }
    if (!num || !den) {
        ShowMessage(linear_detail::kMissingArray);
        return 0;
    }
    if (!AllFinite(numerator) || !AllFinite(denominator)) return 0;
    std::copy(numerator->data, numerator->data + orders[1] + 1, num);
    std::copy(denominator->data, denominator->data + orders[1] + 1, den);
    return 1;
}

// ---- Routine 1: state space to zeros, poles and gain (TB04CD) -------------

int LinearSystem::StateSpaceToZerosPoles()
{
    if (!A || !B || !C || !D) {
        ShowMessage(kNoMatrices);
        return 0;
    }
    EmptyRootLists();
    if (!AllFinite(A) || !AllFinite(B) || !AllFinite(C) || !AllFinite(D)) {
        // Left by an overflowing conversion; the routine would not return.
        ShowError(kInaccurate);
        orders[2] = -1;
        return 0;
    }
    if (!MatricesInRange({A, B, C, D})) {
        ShowError(kOutOfRange);
        orders[2] = -1;
        return 0;
    }
    const int n = A->rows;
    if (n == 0) {
        orders[2] = 0;
        gain = ElementCount(D) > 0 ? D->data[0] : 0.0;
        return 1;
    }
    // Only the path from the first input to the first output is described,
    // so the routine gets the first column of B and the first row of C.
    if (B->cols < 1 || C->rows < 1 || ElementCount(D) < 1) {
        ShowError("Error obtaining zeros/poles/gain");
        orders[2] = -1;
        return 0;
    }

    double tol = UsableTolerance(tolerance);
    if (tol == 0.0) {
        const double nA = A->FrobeniusNorm();
        const double nB = B->FrobeniusNorm();
        const double nC = C->FrobeniusNorm();
        const double nD = D->FrobeniusNorm();
        double lo = nA;
        for (double x : {nB, nC, nD})
            if (x != 0.0 && x < lo) lo = x;
        const double hi = std::max(std::max(nA, nB), std::max(nC, nD));
        if (hi != 0.0) {
            tol = lo / (hi * 1000.0);
            const double deflt = dlamch_("Epsilon", 7) * n * std::max(nA, nB);
            if (deflt != 0.0 && deflt < tol) tol = 0.0;
        }
    }

    const int one = 1;
    const double d11 = D->data[0];
    const char jobd = d11 != 0.0 ? 'D' : 'Z';
    std::vector<double> a = ColumnMajor(*A, n, n, n);
    std::vector<double> b = ColumnMajor(*B, n, 1, n);
    std::vector<double> c = ColumnMajor(*C, 1, n, 1);
    double d = d11;
    int nz = 0, np = 0;
    std::vector<double> zr(n), zi(n), pr(n), pi(n);
    double gains = 0.0;
    std::vector<int> iwork(n);
    const int p = 1;
    const int ldwork = 4 * std::max(1, n * (n + p) + std::max(n + std::max(n, p), n * (2 * n + 3)));
    std::vector<double> dwork(ldwork);
    int info = 0;
    tb04cd_(&jobd, "S", &n, &one, &one, &n, a.data(), &n, b.data(), &n, c.data(), &one, &d, &one, &nz,
            &one, &np, &one, zr.data(), zi.data(), pr.data(), pi.data(), &gains, &one, &tol,
            iwork.data(), dwork.data(), &ldwork, &info, 1, 1);
    if (info != 0) {
        if (info < 0)
            ShowError("Error obtaining zeros/poles/gain");
        else if (info == 1)
            ShowError("the QR algorithm failed to converge when trying to\ncompute the zeros of a transfer function.");
        else if (info == 2)
            ShowError(
                "the QR algorithm failed to converge when trying to\ncompute the poles of a transfer function.\n"
                "The errors INFO = 1 or 2 are unlikely to appear.");
        else
            ShowError("Unkown Error in determining poles");
        orders[2] = -1;
        return 0;
    }
    orders[2] = std::max(nz, np);
    for (int k = 0; k < nz; ++k) zeros.Add(new Complex{zr[k], zi[k]});
    for (int k = 0; k < np; ++k) poles.Add(new Complex{pr[k], pi[k]});
    // No pole: no state lies on the path from the input to the output (B or
    // C zero, the modes not driven or not seen), and the transfer function
    // is the direct term, H(s) = D, which the routine does not give then.
    gain = np == 0 && nz == 0 ? d11 : gains;
    return 1;
}

// ---- Routine 2: zeros, poles and gain to transfer function ----------------

int LinearSystem::ZerosPolesToTransferFunction(double k, int kind)
{
    Polynom num(0), den(0);
    PolynomFromRoots(num, zeros);
    PolynomFromRoots(den, poles);
    FreePolynoms();
    const int nn = num.GetNrCoefs();
    const int nd = den.GetNrCoefs();
    orders[1] = std::max(nn, nd) - 1;

    double factor;
    if (kind == 1) {
        double nLow, dLow;
        double r = 1.0;
        if (LowestNonZero(*num.GetCoefficients(), nLow) && LowestNonZero(*den.GetCoefficients(), dLow))
            r = nLow / dLow;
        factor = k / r;
    } else {
        const double dLead = den.GetCoefficients()->items[0];
        const double r = dLead != 0.0 ? num.GetCoefficients()->items[0] / dLead : 0.0;
        factor = r != 0.0 ? k / r : 1.0;
    }

    const int count = orders[1] + 1;
    numerator = new CMatrix(count, 1, 0);
    denominator = new CMatrix(count, 1, 0);
    for (int i = 0; i < nn; ++i) numerator->data[count - nn + i] = num.GetCoefficients()->items[i] * factor;
    for (int i = 0; i < nd; ++i) denominator->data[count - nd + i] = den.GetCoefficients()->items[i];
    return 1;
}

// ---- Routine 3: transfer function to minimal state space (TD04AD) ---------

int LinearSystem::TransferFunctionToStateSpace(int flag)
{
    FreeMatrices();
    if (ElementCount(numerator) < 1 || ElementCount(denominator) < 1) {
        ShowMessage(kNoTransferFunction);
        return 0;
    }
    const int count = ElementCount(denominator);
    if (ElementCount(numerator) != count) {
        ShowMessage(kIncorrectTransferFunction);
        return 0;
    }
    if (!AllFinite(numerator) || !AllFinite(denominator)) {
        // Left by an overflowing conversion; the routine would not return.
        ShowError(kInaccurate);
        orders[0] = -1;
        return 0;
    }
    const double* num = numerator->data;
    const double* den = denominator->data;
    const int n = count - 1;

    bool zeroNumerator = true, zeroDenominator = true, equal = true;
    for (int i = 0; i < count; ++i) {
        if (num[i] != 0.0) zeroNumerator = false;
        if (den[i] != 0.0) zeroDenominator = false;
        if (num[i] != den[i]) equal = false;
    }
    if (n == 0 || zeroNumerator || equal) {
        // A pure gain. A zero denominator has no gain at all.
        if (zeroDenominator) {
            ShowMessage(kIncorrectTransferFunction);
            orders[0] = -1;
            return 0;
        }
        double dValue;
        if (zeroNumerator)
            dValue = 0.0;
        else if (equal)
            dValue = 1.0;
        else
            dValue = num[n] / den[n];
        A = new CMatrix(0, 0, 0);
        B = new CMatrix(0, 1, 0);
        C = new CMatrix(1, 0, 0);
        D = new CMatrix(1, 1, 0);
        D->data[0] = dValue;
        orders[0] = 0;
        return 1;
    }

    // The routine divides by the leading denominator coefficient itself;
    // divided here, a system whose coefficients are all tiny or all huge is
    // taken as well, and the quotients are known to stay in the range the
    // routine's scalings need (an infinite value would keep one of them
    // looping). A leading 0 goes as it is: the routine refuses it at once.
    std::vector<double> dcoeff(den, den + count), ucoeff(num, num + count);
    if (den[0] != 0.0) {
        if (!linear_detail::RealisationInRange(num, den, count)) {
            ShowError(kOutOfRange);
            orders[0] = -1;
            return 0;
        }
        const double lead = den[0];
        for (int i = 0; i < count; ++i) {
            dcoeff[i] = den[i] / lead;
            ucoeff[i] = num[i] / lead;
        }
        dcoeff[0] = 1.0;
    }

    const int one = 1;
    const int ldwork = n + std::max(n, 3);
    std::vector<double> a(static_cast<std::size_t>(n) * n), b(n), c(n), dwork(ldwork);
    std::vector<int> iwork(n + 1);
    double d = 0.0;
    int nr = 0;
    int info = 0;
    auto call = [&](double tol) {
        std::vector<double> dc(dcoeff), uc(ucoeff);
        td04ad_("R", &one, &one, &n, dc.data(), &one, uc.data(), &one, &one, &nr, a.data(), &n,
                b.data(), &n, c.data(), &one, &d, &one, &tol, iwork.data(), dwork.data(), &ldwork, &info, 1);
    };
    call(UsableTolerance(tolerance));
    if (info == 0 && nr == 0) {
        double smallest = 0.0;
        for (int i = 0; i < count; ++i) {
            for (double v : {std::fabs(ucoeff[i]), std::fabs(dcoeff[i])})
                if (v != 0.0 && (smallest == 0.0 || v < smallest)) smallest = v;
        }
        double tol = 0.01 * smallest;
        for (int tries = 0; tries < 30 && info == 0 && nr == 0; ++tries) {
            call(tol);
            tol /= 10.0;
        }
    }
    if (info != 0) {
        ShowError("Error obtaining A, B, C, D matrices from transfer function");
        orders[0] = -1;
        return 0;
    }

    orders[0] = nr;
    A = FromColumnMajor(a.data(), nr, nr, n);
    B = FromColumnMajor(b.data(), nr, 1, n);
    C = FromColumnMajor(c.data(), 1, nr, 1);
    D = new CMatrix(1, 1, 0);
    D->data[0] = d;
    if (nr < n && flag) StateSpaceToTransferFunction(flag);
    return 1;
}

// ---- Routine 4: state space to transfer function (TB04BD) -----------------

int LinearSystem::StateSpaceToTransferFunction(int flag)
{
    if (!A || !B || !C || !D) {
        ShowMessage(kNoMatrices);
        return 0;
    }
    if (!AllFinite(A) || !AllFinite(B) || !AllFinite(C) || !AllFinite(D)) {
        FreePolynoms();
        ShowError(kInaccurate);
        return 0;
    }
    if (!MatricesInRange({A, B, C, D})) {
        FreePolynoms();
        ShowError(kOutOfRange);
        return 0;
    }
    const int n = A->rows;
    const int m = B->cols;
    const int p = C->rows;
    const int md = n + 1;
    const bool withD = ElementCount(D) > 0;

    if (n == 0) {
        FreePolynoms();
        numerator = new CMatrix(1, 1, 0);
        denominator = new CMatrix(1, 1, 0);
        numerator->data[0] = withD ? D->data[0] : 0.0;
        denominator->data[0] = 1.0;
        orders[1] = 0;
        return 1;
    }
    if (m < 1 || p < 1) {
        // No path from an input to an output.
        FreePolynoms();
        ShowError("Error obtaining Transfer function from ABCD matrices");
        return 0;
    }

    const char jobd = withD ? 'D' : 'Z';
    const int ldd = withD ? p : 1;
    const int ldc = p;
    const int ldig = std::max(1, p);
    std::vector<double> a = ColumnMajor(*A, n, n, n);
    std::vector<double> b = ColumnMajor(*B, n, m, n);
    std::vector<double> c = ColumnMajor(*C, p, n, ldc);
    std::vector<double> d = withD ? ColumnMajor(*D, p, m, ldd) : std::vector<double>(1, 0.0);
    std::vector<int> ign(static_cast<std::size_t>(ldig) * m), igd(static_cast<std::size_t>(ldig) * m);
    std::vector<double> gn(static_cast<std::size_t>(md) * p * m), gd(static_cast<std::size_t>(md) * p * m);
    std::vector<int> iwork(n);
    const int ldwork = 2 * std::max(1, n * (n + p) + std::max(n + std::max(n, p), n * (2 * n + 5)));
    std::vector<double> dwork(ldwork);
    int info = 0;
    const double tol = UsableTolerance(tolerance);
    tb04bd_(&jobd, "D", "S", &n, &m, &p, &md, a.data(), &n, b.data(), &n, c.data(), &ldc, d.data(), &ldd,
            ign.data(), &ldig, igd.data(), &ldig, gn.data(), gd.data(), &tol, iwork.data(), dwork.data(),
            &ldwork, &info, 1, 1, 1);
    FreePolynoms();
    if (info != 0) {
        if (info == 1)
            ShowError("the QR algorithm failed to converge when trying to\ncompute the zeros of a transfer function");
        else if (info == 2)
            ShowError("the QR algorithm failed to converge when trying to\ncompute the poles of a transfer function");
        else
            ShowError("Error obtaining Transfer function from ABCD matrices");
        return 0;
    }

    const int degD = igd[0];
    const int degN = std::min(ign[0], degD);
    orders[1] = degD;
    numerator = new CMatrix(degD + 1, 1, 0);
    denominator = new CMatrix(degD + 1, 1, 0);
    for (int i = 0; i <= degD; ++i) denominator->data[i] = gd[i];
    for (int i = 0; i <= degN; ++i) numerator->data[degD - degN + i] = gn[ign[0] - degN + i];
    if (orders[1] != orders[0] && flag) TransferFunctionToStateSpace(flag);
    return 1;
}

// ---- Step 4 of every chain: the continuous counterpart ---------------------

int LinearSystem::UpdateContinuousCounterpart()
{
    if (sampleTime <= 0.0) return 1;
    if (!continuousCounterpart) continuousCounterpart = new LinearSystem();
    LinearSystem* cc = continuousCounterpart;
    cc->sampleTime = 0.0;
    bool ok;
    if (A && B && C && D && A->rows > 0) {
        // The inverse of the discrete state space: the transfer-function
        // coefficients of a discrete system lose its poles when they crowd
        // around z = 1, and the counterpart would inherit the loss.
        cc->Clear();
        cc->A = new CMatrix(*A);
        cc->B = new CMatrix(*B);
        cc->C = new CMatrix(*C);
        cc->D = new CMatrix(*D);
        cc->orders[0] = A->rows;
        cc->sampleTime = sampleTime;
        ok = cc->ContinuousBilinear() != 0;
    } else {
        ok = HasTransferFunction() &&
             cc->SetTransferPolynoms(numerator->data, denominator->data, ElementCount(denominator) - 1, 1);
        if (ok) {
            cc->sampleTime = sampleTime;
            ok = cc->ContinuousBilinear() != 0;
        }
    }
    if (!ok) {
        delete continuousCounterpart;
        continuousCounterpart = nullptr;
        return 0;
    }
    return 1;
}

// ---- Checks of the converted forms --------------------------------------------

int LinearSystem::VerifyConversion()
{
    bool ok = FormsFinite();
    if (ok && A && B && C && D && HasTransferFunction())
        ok = linear_detail::TransferFunctionMatchesStateSpace(*A, *B, *C, *D, *numerator, *denominator, zeros, poles,
                                                              sampleTime > 0.0);
    if (ok) return 1;
    ShowError(kInaccurate);
    return 0;
}

double LinearSystem::ProductFactor() const
{
    // The products of ZerosPolesToTransferFunction are monic: the
    // numerator's coefficient of the zeros' power is the factor.
    const int count = ElementCount(numerator);
    if (count < 1 || ElementCount(denominator) != count || zeros.GetSize() >= count || poles.GetSize() >= count)
        return 0.0;
    return numerator->data[count - 1 - zeros.GetSize()] / denominator->data[count - 1 - poles.GetSize()];
}

int LinearSystem::VerifyZerosPoles(double factor)
{
    // A discrete system's coefficients need only be as good as their
    // conditioning allows (VerifyConversion): its data come from its state
    // space.
    if (!A || !B || !C || !D || !HasTransferFunction() || sampleTime > 0.0) return 1;
    const auto z = linear_detail::RootsOf(zeros), p = linear_detail::RootsOf(poles);
    const auto product = [&](std::complex<double> s, std::complex<double>& value) {
        return linear_detail::ProductOfRoots(z, p, factor, s, value);
    };
    if (linear_detail::FormsGiveResponse(*A, *B, *C, *D, *numerator, *denominator, zeros, poles, product)) return 1;
    ShowError(kInaccurate);
    return 0;
}

bool LinearSystem::FormsValid() const
{
    return A && B && C && D && HasTransferFunction() && orders[0] >= 0 && orders[1] >= 0 && orders[2] >= 0;
}
