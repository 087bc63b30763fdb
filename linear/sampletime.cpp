// LinearSystem: sample time, discretisation and the way back to continuous
// time. Forward and backward difference substitute the transfer function;
// the bilinear transformation works on the state space.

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

using linear_detail::ColumnMajor;
using linear_detail::ElementCount;
using linear_detail::FromColumnMajor;

namespace {

// result = base^k (k = 0 gives the constant 1).
void PolynomPower(Polynom& result, const Polynom& base, int k)
{
    result.SetOrder(0);
    for (int i = 0; i < k; ++i) result.Multiply(base);
}

// Coefficient of s^i of a polynomial stored highest power first.
double CoefOfPower(Polynom& p, int i)
{
    const int n = p.GetNrCoefs();
    return p.GetCoefficients()->items[n - 1 - i];
}

Polynom Linear(double a, double b)  // a x + b
{
    Polynom p(-1);
    const double c[2] = {a, b};
    p.SetCoefficients(c, 2);
    return p;
}

// h^N P((z - 1)/h) = sum a_i h^(N-i) (z - 1)^i
void SubstituteForwardDifference(Polynom& source, Polynom& result, double h, int order)
{
    result.SetZero();
    const Polynom zMinusOne = Linear(1.0, -1.0);
    Polynom power(0);
    for (int i = 0; i < source.GetNrCoefs(); ++i) {
        PolynomPower(power, zMinusOne, i);
        power.Multiply(CoefOfPower(source, i) * std::pow(h, order - i));
        result.Add(power);
    }
}

// (h z)^N P((z - 1)/(h z)) = sum a_i (z - 1)^i (h z)^(N-i)
void SubstituteBackwardDifference(Polynom& source, Polynom& result, double h, int order)
{
    result.SetZero();
    const Polynom zMinusOne = Linear(1.0, -1.0);
    const Polynom hz = Linear(h, 0.0);
    Polynom term(0), power(0);
    for (int i = 0; i < source.GetNrCoefs(); ++i) {
        PolynomPower(term, zMinusOne, i);
        PolynomPower(power, hz, order - i);
        term.Multiply(power);
        term.Multiply(CoefOfPower(source, i));
        result.Add(term);
    }
}

// P(1 + h s) = sum a_i (h s + 1)^i; the order is not needed.
void SubstituteForwardDifferenceInverse(Polynom& source, Polynom& result, double h, int)
{
    result.SetZero();
    const Polynom base = Linear(h, 1.0);
    Polynom power(0);
    for (int i = 0; i < source.GetNrCoefs(); ++i) {
        PolynomPower(power, base, i);
        power.Multiply(CoefOfPower(source, i));
        result.Add(power);
    }
}

// (1 - h s)^N P(1/(1 - h s)) = sum a_i (1 - h s)^(N-i)
void SubstituteBackwardDifferenceInverse(Polynom& source, Polynom& result, double h, int order)
{
    result.SetZero();
    const Polynom base = Linear(-h, 1.0);
    Polynom power(0);
    for (int i = 0; i < source.GetNrCoefs(); ++i) {
        PolynomPower(power, base, order - i);
        power.Multiply(CoefOfPower(source, i));
        result.Add(power);
    }
}

// Makes the denominator monic (the numerator scaled alike).
void Normalise(Polynom& num, Polynom& den)
{
    if (den.GetNrCoefs() < 1) return;
    const double lead = den.GetCoefficients()->items[0];
    if (lead == 1.0 || lead == 0.0) return;
    num.Multiply(1.0 / lead);
    den.Multiply(1.0 / lead);
}

// The bilinear transformation of the state space with AB04MD; type 'C'
// maps continuous to discrete, 'D' back. On success the matrices hold the
// transformed system. A sample time whose 2/h, or a system whose values,
// leave the range of the routine is refused, and so is a result beyond it.
bool Bilinear(char type, double h, CMatrix*& a, CMatrix*& b, CMatrix*& c, CMatrix*& d)
{
    if (!linear_detail::SampleTimeInRange(h) || !linear_detail::MatricesInRange({a, b, c, d})) {
        linear_detail::ShowError(linear_detail::kOutOfRange);
        return false;
    }
    const int n = a->rows, m = b->cols, p = c->rows;
    const int lda = std::max(1, n), ldc = std::max(1, p);
    std::vector<double> ca = ColumnMajor(*a, n, n, lda);
    std::vector<double> cb = ColumnMajor(*b, n, m, lda);
    std::vector<double> cc = ColumnMajor(*c, p, n, ldc);
    std::vector<double> cd = ColumnMajor(*d, p, m, ldc);
    const double alpha = 1.0, beta = 2.0 / h;
    std::vector<int> iwork(std::max(1, n));
    const int ldwork = std::max(1, n);
    std::vector<double> dwork(ldwork);
    int info = 0;
    ab04md_(&type, &n, &m, &p, &alpha, &beta, ca.data(), &lda, cb.data(), &lda, cc.data(), &ldc, cd.data(), &ldc,
            iwork.data(), dwork.data(), &ldwork, &info, 1);
    if (info != 0) return false;
    const auto count = [](const std::vector<double>& v) { return static_cast<int>(v.size()); };
    if (!linear_detail::ValuesInRange(
            {{ca.data(), count(ca)}, {cb.data(), count(cb)}, {cc.data(), count(cc)}, {cd.data(), count(cd)}})) {
        linear_detail::ShowError(linear_detail::kOutOfRange);
        return false;
    }
    delete a;
    delete b;
    delete c;
    delete d;
    a = FromColumnMajor(ca.data(), n, n, lda);
    b = FromColumnMajor(cb.data(), n, m, lda);
    c = FromColumnMajor(cc.data(), p, n, ldc);
    d = FromColumnMajor(cd.data(), p, m, ldc);
    return true;
}

void PolynomsOf(CMatrix* numerator, CMatrix* denominator, Polynom& num, Polynom& den)
{
    num.SetCoefficients(numerator ? numerator->data : nullptr, ElementCount(numerator));
    den.SetCoefficients(denominator ? denominator->data : nullptr, ElementCount(denominator));
}

using Substitution = void (*)(Polynom& source, Polynom& result, double h, int order);

// Both transfer polynoms under the substitution of step h (of the
// denominator's order), normalised.
void Substitute(CMatrix* numerator, CMatrix* denominator, Substitution substitute, double h, Polynom& newNum,
                Polynom& newDen)
{
    Polynom num(-1), den(-1);
    PolynomsOf(numerator, denominator, num, den);
    const int order = den.GetNrCoefs() - 1;
    substitute(num, newNum, h, order);
    substitute(den, newDen, h, order);
    Normalise(newNum, newDen);
}

// The smallest magnitude of a root off the origin, for a discrete system
// (h > 0) that of the continuous root it stands for, |ln r| / h; 0 for none.
double SmallestRootScale(const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles, double h)
{
    double smallest = 0.0;
    for (const MyCArray<Complex*>* roots : {&zeros, &poles}) {
        for (int i = 0; i < roots->GetSize(); ++i) {
            const std::complex<double> r(roots->items[i]->re, roots->items[i]->im);
            const double m = h > 0.0 ? (std::abs(r) > 0.0 ? std::abs(std::log(r)) / h : 0.0) : std::abs(r);
            if (m > 0.0 && std::isfinite(m) && (smallest == 0.0 || m < smallest)) smallest = m;
        }
    }
    return smallest;
}

const char kSampleTimeUnsuited[] =
    "The sample time does not suit the system: its discrete form would not give the system's response";

}  // namespace

int LinearSystem::SetSampleTime(double h, c2dTransformMethod method)
{
    // 0 is continuous time and -1 the marker; any other value must be a
    // sample time.
    if (!std::isfinite(h) || (h < 0.0 && h != -1.0)) {
        linear_detail::ShowMessage("The sample time must be 0 or a positive finite number");
        return 0;
    }
    if (h == sampleTime) return 1;
    if (h > 0.0 && !linear_detail::SampleTimeInRange(h)) {
        linear_detail::ShowError(linear_detail::kOutOfRange);
        return 0;
    }
    // A method that cannot be applied is refused before anything changes.
    if (h > 0.0 && (method < c2dForwardDifference || method > c2dBilinear)) {
        linear_detail::ShowMessage(
            "The zero-order hold is not provided: choose the forward or backward difference or the bilinear "
            "transformation");
        return 0;
    }
    // A conversion refused on the way leaves the system as it was: its
    // forms, its sample time and method and its continuous counterpart.
    const int shown = linear_detail::MessagesShown();
    HeldForms held = TakeForms();
    const double heldSampleTime = sampleTime;
    const c2dTransformMethod heldMethod = transformMethod;
    LinearSystem* heldCounterpart = continuousCounterpart;
    continuousCounterpart = nullptr;
    if (ChangeSampleTime(h, method)) {
        delete heldCounterpart;
        return 1;
    }
    RestoreForms(held);
    sampleTime = heldSampleTime;
    transformMethod = heldMethod;
    delete continuousCounterpart;
    continuousCounterpart = heldCounterpart;
    if (linear_detail::MessagesShown() == shown) linear_detail::ShowError(kSampleTimeUnsuited);
    return 0;
}

int LinearSystem::ChangeSampleTime(double h, c2dTransformMethod method)
{
    // Only the marker is taken without a system to convert.
    if (h != -1.0 && (!A || !B || !C || !D)) {
        linear_detail::ShowMessage("No matrices available");
        return 0;
    }
    if (sampleTime > 0.0 && !MakeContinuous()) return 0;
    if (h == 0.0) return 1;
    if (h == -1.0 || method != c2dBilinear) return Discretize(h, method);
    // The bilinear way back, the continuous counterpart, must give the
    // system discretised: a sample time far beyond the system's time
    // scales puts its poles on z = -1 in doubles (1/(s + 1) with h = 1e20),
    // and the discrete system, though it gives the continuous response at
    // the few frequencies below its Nyquist frequency, has lost the system.
    HeldForms continuous = TakeForms();
    if (!Discretize(h, method)) return 0;
    MyCArray<Complex*> z, p;
    for (Complex& c : continuous.zeros) z.Add(&c);
    for (Complex& c : continuous.poles) p.Add(&c);
    const CMatrix* const* m = continuous.matrices;
    const LinearSystem* cc = continuousCounterpart;
    const bool back = cc && cc->A && cc->B && cc->C && cc->D && m[0] && m[1] && m[2] && m[3] &&
                      linear_detail::SameContinuousResponse(*m[0], *m[1], *m[2], *m[3], *cc->A, *cc->B, *cc->C,
                                                            *cc->D, z, p);
    z.RemoveAll();
    p.RemoveAll();
    if (back) return 1;
    linear_detail::ShowError(kSampleTimeUnsuited);
    return 0;
}

int LinearSystem::Discretize(double h, c2dTransformMethod method)
{
    if (h == -1.0) {
        sampleTime = -1.0;
        return 1;
    }
    if (!A) return 0;
    int result;
    switch (method) {
    case c2dForwardDifference:
    case c2dBackwardDifference:
        result = CheckedDifference(method == c2dBackwardDifference, true, h);
        break;
    case c2dBilinear:
        result = DiscretizeBilinear(h);
        break;
    default:
        return 0;
    }
    if (!result) return 0;
    transformMethod = method;
    return 1;
}

int LinearSystem::MakeContinuous()
{
    if (!A) return 0;
    switch (transformMethod) {
    case c2dForwardDifference:
    case c2dBackwardDifference:
        return CheckedDifference(transformMethod == c2dBackwardDifference, false, sampleTime);
    case c2dBilinear:
        return ContinuousBilinear();
    default:
        return 0;
    }
}

int LinearSystem::DiscretizeForwardDifference(double h)
{
    if (!HasTransferFunction()) return 0;
    Polynom num(0), den(0);
    Substitute(numerator, denominator, SubstituteForwardDifference, h, num, den);
    sampleTime = h;
    return SetTransferPolynoms(num, den);
}

int LinearSystem::DiscretizeBackwardDifference(double h)
{
    if (!HasTransferFunction()) return 0;
    Polynom num(0), den(0);
    Substitute(numerator, denominator, SubstituteBackwardDifference, h, num, den);
    sampleTime = h;
    return SetTransferPolynoms(num, den);
}

int LinearSystem::ContinuousForwardDifference()
{
    if (!HasTransferFunction()) return 0;
    Polynom num(0), den(0);
    Substitute(numerator, denominator, SubstituteForwardDifferenceInverse, sampleTime, num, den);
    sampleTime = 0.0;
    return SetTransferPolynoms(num, den);
}

int LinearSystem::ContinuousBackwardDifference()
{
    if (!HasTransferFunction()) return 0;
    Polynom num(0), den(0);
    Substitute(numerator, denominator, SubstituteBackwardDifferenceInverse, sampleTime, num, den);
    sampleTime = 0.0;
    return SetTransferPolynoms(num, den);
}

// The substitutions work on the coefficients, which lose the system once its
// poles crowd together at a small step: the result is compared with the
// state space it came from, and on a mismatch the system returns to that
// state space.
int LinearSystem::CheckedDifference(bool backward, bool toDiscrete, double h)
{
    if (!A || !B || !C || !D) return 0;
    CMatrix a(*A), b(*B), c(*C), d(*D);
    const double before = sampleTime;
    const double scale = SmallestRootScale(zeros, poles, before > 0.0 ? before : 0.0);
    int result;
    if (toDiscrete)
        result = backward ? DiscretizeBackwardDifference(h) : DiscretizeForwardDifference(h);
    else
        result = backward ? ContinuousBackwardDifference() : ContinuousForwardDifference();
    bool ok = result && A && B && C && D;
    if (ok && toDiscrete)
        ok = linear_detail::DifferenceMatches(a, b, c, d, *A, *B, *C, *D, h, backward, scale);
    else if (ok)
        ok = linear_detail::DifferenceMatches(*A, *B, *C, *D, a, b, c, d, h, backward, scale);
    if (ok) return 1;
    // A refused substitution has shown why; the system returns to the state
    // space it came from, at its own sample time, either way.
    if (result) linear_detail::ShowError(linear_detail::kInaccurate);
    sampleTime = before;
    SetABCD(a, b, c, d, 0);
    return 0;
}

int LinearSystem::DiscretizeBilinear(double h)
{
    if (!A || !B || !C || !D) return 0;
    if (A->rows < 1) {
        // No states: only the sample time changes; the counterpart is built
        // here, as no setting member runs.
        sampleTime = h;
        return UpdateContinuousCounterpart();
    }
    if (B->cols < 1 || C->rows < 1) return 0;
    CMatrix* a = new CMatrix(*A);
    CMatrix* b = new CMatrix(*B);
    CMatrix* c = new CMatrix(*C);
    CMatrix* d = new CMatrix(*D);
    int result = 0;
    if (Bilinear('C', h, a, b, c, d)) {
        sampleTime = h;
        result = SetABCD(*a, *b, *c, *d, 0);
    }
    delete a;
    delete b;
    delete c;
    delete d;
    return result;
}

int LinearSystem::ContinuousBilinear()
{
    if (!A || !B || !C || !D) return 0;
    if (A->rows < 1) {
        sampleTime = 0.0;
        delete continuousCounterpart;
        continuousCounterpart = nullptr;
        return 1;
    }
    if (B->cols < 1 || C->rows < 1 || sampleTime == 0.0) return 0;
    CMatrix* a = new CMatrix(*A);
    CMatrix* b = new CMatrix(*B);
    CMatrix* c = new CMatrix(*C);
    CMatrix* d = new CMatrix(*D);
    int result = 0;
    const double scale = std::fabs(D->GetElement(0, 0)) + C->FrobeniusNorm() * B->FrobeniusNorm();
    if (Bilinear('D', sampleTime, a, b, c, d)) {
        // A discrete system with a zero at z = -1 (every strictly proper
        // system discretised bilinearly) is strictly proper in continuous
        // time, but rounding leaves a D of the order 1e-20. Kept, it turns
        // into spurious zeros near infinity and a wrong transfer function.
        for (int i = 0; i < d->rows * d->cols; ++i)
            if (std::fabs(d->data[i]) <= 1e-12 * scale) d->data[i] = 0.0;
        sampleTime = 0.0;
        delete continuousCounterpart;
        continuousCounterpart = nullptr;
        result = SetABCD(*a, *b, *c, *d, 0);
    }
    delete a;
    delete b;
    delete c;
    delete d;
    return result;
}
