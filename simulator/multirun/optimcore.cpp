#include "simulator/multirun/optimcore.h"

#include <algorithm>
#include <cmath>

#include "include/matrix.h"

namespace {

// The turn threshold of the continuous descent: just above sqrt(2).
constexpr double kTurnThreshold = 1.4143;

void Axpy(OptVector& out, const OptVector& x, double s, const OptVector& d)
{
    out.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) out[i] = x[i] + s * d[i];
}

double ScaledDistance(const OptVector& a, const OptVector& b, const OptVector& scale)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = (a[i] - b[i]) / scale[i];
        sum += d * d;
    }
    return std::sqrt(sum);
}

OptVector MatVec(const OptVector& m, const OptVector& v)
{
    const std::size_t n = v.size();
    OptVector out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) out[i] += m[i * n + j] * v[j];
    return out;
}

// The quasi-Newton update of the matrix from the last scaled step delta and
// the change y of the gradient: BFGS updates the Hessian with (y, delta),
// DFP its inverse with the roles exchanged. No update in the first
// iteration or for a null step or change.
void QuasiNewtonUpdate(OptVector& hm, const OptVector& x, const OptVector& xPrev, const OptVector& g,
                       const OptVector& gPrev, const OptVector& scale, int iteration, bool bfgs)
{
    const int n = static_cast<int>(x.size());
    OptVector delta(n), y(n);
    for (int i = 0; i < n; ++i) {
        delta[i] = (x[i] - xPrev[i]) / scale[i];
        y[i] = g[i] - gPrev[i];
    }
    if (iteration == 0 || Norm(delta) == 0 || Norm(y) == 0) return;
    const OptVector& u = bfgs ? y : delta;
    const OptVector& v = bfgs ? delta : y;
    OptVector hv(n, 0.0);
    double uv = 0, vhv = 0;
    for (int i = 0; i < n; ++i) {
        uv += u[i] * v[i];
        for (int j = 0; j < n; ++j) hv[i] += hm[i * n + j] * v[j];
    }
    for (int i = 0; i < n; ++i) vhv += v[i] * hv[i];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) hm[i * n + j] += u[i] * u[j] / uv - hv[i] * hv[j] / vhv;
}

double ClampStep(double l, double minStep, double maxStep)
{
    if (!(l < maxStep)) l = maxStep;
    if (l <= minStep) l = minStep;
    return l;
}

}  // namespace

double Norm(const OptVector& v)
{
    double sum = 0;
    for (double e : v) sum += e * e;
    return std::sqrt(sum);
}

double RangeScale(double minimum, double maximum) { return maximum - minimum > 0 ? maximum - minimum : 1.0; }

bool SolveLinear(OptVector a, OptVector& b, int n)
{
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(a[r * n + k]) > std::fabs(a[p * n + k])) p = r;
        const double pivot = a[p * n + k];
        if (pivot == 0 || !std::isfinite(pivot)) return false;
        if (p != k) {
            for (int c = 0; c < n; ++c) std::swap(a[k * n + c], a[p * n + c]);
            std::swap(b[k], b[p]);
        }
        for (int r = k + 1; r < n; ++r) {
            const double m = a[r * n + k] / pivot;
            for (int c = k; c < n; ++c) a[r * n + c] -= m * a[k * n + c];
            b[r] -= m * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double s = b[k];
        for (int c = k + 1; c < n; ++c) s -= a[k * n + c] * b[c];
        b[k] = s / a[k * n + k];
    }
    return true;
}

void COptimizationMethod::Gradient(OptVector& g, const OptVector& x, const OptVector& scale, double h)
{
    g.resize(x.size());
    OptVector trial;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = h * scale[i];
        double fm, fp;
        trial = x;
        trial[i] -= d;
        Evaluate(fm, trial);
        if (stop) return;
        trial = x;
        trial[i] += d;
        Evaluate(fp, trial);
        if (stop) return;
        g[i] = (fp - fm) / (2 * d);
    }
}

void COptimizationMethod::LineSearch(double& a0, double& a1, double& a2, OptVector& x0, OptVector& x1,
                                     OptVector& x2, double& f0, double& f1, double& f2, const OptVector& x,
                                     const OptVector& direction, double fx, double minStep, double step,
                                     double maxStep)
{
    a0 = a1 = a2 = 0;
    x0 = x1 = x2 = x;
    f0 = f1 = f2 = fx;
    double s = ClampStep(step, minStep, maxStep);
    a2 = s;
    Axpy(x2, x, s, direction);
    Evaluate(f2, x2);
    if (stop) return;
    if (f2 > f0) {
        bool failed = s == minStep;
        if (!failed) {
            // The retry starts the doubling afresh from the smallest step.
            s = minStep;
            a2 = minStep;
            Axpy(x2, x, minStep, direction);
            Evaluate(f2, x2);
            failed = stop || f2 > f0;
        }
        if (failed) {
            a2 = 0;
            x2 = x;
            f2 = fx;
            return;
        }
    }
    auto advance = [&] {
        s = ClampStep(2 * s, minStep, maxStep);
        a2 += s;
        OptVector next;
        Axpy(next, x2, s, direction);
        x2 = next;
        Evaluate(f2, x2);
    };
    a1 = a2, x1 = x2, f1 = f2;
    advance();
    for (int i = 0; !stop && f2 < f1 && i < kMaxIterations; ++i) {
        a0 = a1, x0 = x1, f0 = f1;
        a1 = a2, x1 = x2, f1 = f2;
        advance();
    }
}

void COptimizationMethod::ParabolicMinimum(OptVector& xOut, double& fOut, double a, double b, double c,
                                           const OptVector& xa, const OptVector& xb, double fa, double fb,
                                           double fc, const OptVector& direction)
{
    const double d = (b - c) * (a * a - c * c) - (b * b - c * c) * (a - c);
    const double curvature = d == 0 ? 0 : ((fa - fc) * (b - c) - (fb - fc) * (a - c)) / d;
    // A value of a failed run (infinite) gives no parabola either.
    if (d == 0 || curvature == 0 || !std::isfinite(curvature)) {
        xOut = xb;
        fOut = fb;
        return;
    }
    const double linear = ((fa - fc) - curvature * (a * a - c * c)) / (a - c);
    const double t = -linear / (2 * curvature);
    if (!std::isfinite(t)) {
        xOut = xb;
        fOut = fb;
        return;
    }
    Axpy(xOut, xa, t - a, direction);
    Evaluate(fOut, xOut);
}

void COptimizationMethod::Hessian(OptVector& h, const OptVector& x, const OptVector& g, const OptVector& scale,
                                  double step)
{
    const std::size_t n = x.size();
    h.assign(n * n, 0.0);
    OptVector shifted, gi(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double d = step * scale[i];
        shifted = x;
        shifted[i] -= d;
        Gradient(gi, shifted, scale, step / 2);
        if (stop) return;
        for (std::size_t j = 0; j < n; ++j) h[i * n + j] = (g[j] - gi[j] * scale[j]) / d;
    }
}

bool COptimizationMethod::Start(OptVector& xOut, double& fOut, OptVector& x)
{
    stop = 0;
    double fx;
    Evaluate(fx, x);
    fOut = fx;
    xOut = x;
    return !stop;
}

COptimizationMethod::AlongLine COptimizationMethod::MinimumAlong(OptVector& xOut, double& fOut, const OptVector& x,
                                                                double fx, const OptVector& direction, double minStep,
                                                                double step, double maxStep)
{
    OptVector x0, x1, x2;
    double a0, a1, a2, f0, f1, f2;
    LineSearch(a0, a1, a2, x0, x1, x2, f0, f1, f2, x, direction, fx, minStep, step, maxStep);
    if (stop) return AlongLine::Stopped;
    ParabolicMinimum(xOut, fOut, a0, a1, a2, x0, x1, f0, f1, f2, direction);
    if (stop) return AlongLine::Stopped;
    // The parabola is a guess: the bracket's lowest point stands when the
    // guess is worse (it was the described end of the whole method).
    if (f1 < fOut) {
        xOut = x1;
        fOut = f1;
    }
    if (fOut > fx) {
        xOut = x;
        fOut = fx;
        return AlongLine::NoBetter;
    }
    return AlongLine::Better;
}

int COptimizationMethod::Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale,
                                  double tolerance, double step)
{
    const double h0 = tolerance * step;
    for (int round = 0;; ++round) {
        // A search whose iterations ran out may still have ended at the
        // minimum: the check tells.
        if (Search(xOut, fOut, x, scale, tolerance, step) == kStopped) return kStopped;
        switch (CheckMinimum(xOut, fOut, scale, tolerance, h0)) {
        case Check::Minimum: return kConverged;
        case Check::Stopped: return kStopped;
        case Check::NotMinimum: break;
        }
        if (round == kResumes) return kNotConverged;
        x = xOut;
    }
}

COptimizationMethod::Check COptimizationMethod::CheckMinimum(OptVector& xOut, double& fOut, const OptVector& scale,
                                                             double tolerance, double h0)
{
    const std::size_t n = xOut.size();
    if (n == 0) return Check::Minimum;
    // The difference quotients take a step no smaller than rounding allows
    // for their second differences.
    const double h = std::max(h0, 1e-5);
    const OptVector x = xOut;
    const double fx = fOut;
    OptVector best = x;
    double fBest = fx;
    bool lower = true;  // no point around x is better
    // f at x + h (a e_i + b e_j) in scaled steps; `clamped` when the
    // evaluation moved the point (a range's end).
    auto at = [&](std::size_t i, int a, std::size_t j, int b, bool* clamped, double part = 1.0) {
        OptVector trial = x;
        trial[i] += a * part * h * scale[i];
        if (b != 0) trial[j] += b * part * h * scale[j];
        const OptVector asked = trial;
        double f;
        Evaluate(f, trial);
        if (clamped) *clamped = trial != asked;
        if (f < fx) lower = false;
        if (f < fBest) {
            fBest = f;
            best = trial;
        }
        return f;
    };
    // Per parameter: the side its differences are taken on (0 both, else
    // the way into the range from an end the other side ran into) and
    // whether it is free; a parameter is held by its range's end when the
    // way back in rises.
    OptVector g(n), hm(n * n, 0.0), f1(n);
    std::vector<int> side(n, 0);
    std::vector<char> free(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        bool clampedDown = false, clampedUp = false;
        const double fm = at(i, -1, i, 0, &clampedDown);
        if (stop) return Check::Stopped;
        const double fp = at(i, 1, i, 0, &clampedUp);
        if (stop) return Check::Stopped;
        if (clampedDown && clampedUp) {
            free[i] = 0;
        } else if (!clampedDown && !clampedUp) {
            g[i] = (fp - fm) / (2 * h);
            hm[i * n + i] = (fp - 2 * fx + fm) / (h * h);
            f1[i] = fp;
        } else {
            side[i] = clampedUp ? -1 : 1;
            const double f1i = clampedUp ? fm : fp;
            const double f2 = at(i, 2 * side[i], i, 0, nullptr);
            if (stop) return Check::Stopped;
            // One-sided second-order differences along the way in.
            const double slope = (-3 * fx + 4 * f1i - f2) / (2 * h);
            g[i] = side[i] * slope;
            hm[i * n + i] = (fx - 2 * f1i + f2) / (h * h);
            f1[i] = f1i;
            free[i] = slope < 0;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            if (!free[i] || !free[j]) continue;
            double mixed;
            if (side[i] == 0 && side[j] == 0) {
                double f[4];
                int k = 0;
                for (int a : {1, -1})
                    for (int b : {1, -1}) {
                        f[k++] = at(i, a, j, b, nullptr);
                        if (stop) return Check::Stopped;
                    }
                mixed = (f[0] - f[1] - f[2] + f[3]) / (4 * h * h);
            } else {
                // Forward differences on the sides taken (central ones up).
                const int a = side[i] != 0 ? side[i] : 1, b = side[j] != 0 ? side[j] : 1;
                const double fi = f1[i], fj = f1[j];
                const double fij = at(i, a, j, b, nullptr);
                if (stop) return Check::Stopped;
                mixed = (fij - fi - fj + fx) / (a * b * h * h);
            }
            hm[i * n + j] = hm[j * n + i] = mixed;
        }
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < n; ++i)
        if (free[i]) index.push_back(i);
    const std::size_t m = index.size();
    OptVector a(m * m), b(m);
    for (std::size_t r = 0; r < m; ++r) {
        b[r] = -g[index[r]];
        for (std::size_t c = 0; c < m; ++c) a[r * m + c] = hm[index[r] * n + index[c]];
    }
    // The Newton step of the free parameters, where their curvature is
    // positive (a Cholesky factorisation goes through): the distance to
    // the minimum.
    bool definite = m > 0;
    OptVector l(m * m, 0.0);
    for (std::size_t c = 0; c < m && definite; ++c) {
        double d = a[c * m + c];
        for (std::size_t k = 0; k < c; ++k) d -= l[c * m + k] * l[c * m + k];
        if (!(d > 0) || !std::isfinite(d)) {
            definite = false;
            break;
        }
        l[c * m + c] = std::sqrt(d);
        for (std::size_t r = c + 1; r < m; ++r) {
            double e = a[r * m + c];
            for (std::size_t k = 0; k < c; ++k) e -= l[r * m + k] * l[c * m + k];
            l[r * m + c] = e / l[c * m + c];
        }
    }
    const OptVector curvature = a;
    if (definite) definite = SolveLinear(a, b, static_cast<int>(m));
    // Without a positive curvature (no free parameter, a flat criterion or
    // one at rounding level): a minimum when no point around is better.
    if (!definite) {
        if (lower) return Check::Minimum;
        xOut = best;
        fOut = fBest;
        return Check::NotMinimum;
    }
    // The differences' own error (of the order of h^2 times the third
    // derivative) moves the minimum they show by far more than a small
    // tolerance in a long, narrow valley, where a small error of the
    // gradient along the valley is a long way: at a point no neighbour of
    // which is better, the gradient is taken again at half the step and
    // extrapolated (Richardson), and the Newton step is that gradient's.
    if (lower) {
        OptVector refined(m);
        for (std::size_t r = 0; r < m; ++r) {
            const std::size_t i = index[r];
            refined[r] = -g[i];
            if (side[i] != 0) continue;
            const double fm2 = at(i, -1, i, 0, nullptr, 0.5);
            if (stop) return Check::Stopped;
            const double fp2 = at(i, 1, i, 0, nullptr, 0.5);
            if (stop) return Check::Stopped;
            const double half = (fp2 - fm2) / h;
            refined[r] = -(4 * half - g[i]) / 3;
        }
        if (SolveLinear(curvature, refined, static_cast<int>(m))) b = refined;
    }
    // Half the tolerance: the step of a fit is itself a little off where
    // the criterion is not quadratic.
    if (lower && Norm(b) <= tolerance / 2) return Check::Minimum;
    // The method goes on from the best point seen, the Newton point among
    // them: near the minimum the fit places it far better than steps whose
    // values differ by rounding only.
    OptVector newton = x;
    for (std::size_t r = 0; r < m; ++r) newton[index[r]] += b[r] * scale[index[r]];
    double fNewton;
    Evaluate(fNewton, newton);
    if (stop) return Check::Stopped;
    if (fNewton <= fBest) {
        best = newton;
        fBest = fNewton;
    }
    xOut = best;
    fOut = fBest;
    return Check::NotMinimum;
}

int CDescentMethod::Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                           double step)
{
    if (!Start(xOut, fOut, x)) return kStopped;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0;
    double fx = fOut;
    OptVector g, gPrev(n, 0.0), xPrev = x, d(n), carried(n, 0.0), p(n), hm(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) hm[i * n + i] = 1.0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Gradient(g, x, scale, h0);
        if (stop) return kStopped;
        for (int i = 0; i < n; ++i) g[i] *= scale[i];
        DescentStep at{iteration, x, xPrev, g, gPrev, scale, h0, hm, carried};
        if (!Direction(d, at)) return kStopped;
        gPrev = g;

        const double norm = Norm(d);
        if (norm == 0 || !std::isfinite(norm)) return kConverged;
        for (int i = 0; i < n; ++i) p[i] = d[i] / norm * scale[i];
        const double pn = Norm(p);
        OptVector unit(n);
        for (int i = 0; i < n; ++i) unit[i] = p[i] / pn;
        length = ClampStep(length, h0, step);
        const AlongLine found = MinimumAlong(xOut, fOut, x, fx, unit, h0 * pn, length * pn, step * pn);
        if (found != AlongLine::Better) return found == AlongLine::NoBetter ? kConverged : kStopped;
        const double moved = ScaledDistance(xOut, x, scale);
        if (moved < h0) return kConverged;
        length = moved * 0.5;
        xPrev = x;
        x = xOut;
        fx = fOut;
    }
    return kNotConverged;
}

// Steepest descent: d = -g.
bool CDescentMethod::Direction(OptVector& d, DescentStep& at)
{
    d = at.g;
    for (double& e : d) e = -e;
    return true;
}

bool CBroydonFletcherGoldfarbShanno::Direction(OptVector& d, DescentStep& at)
{
    const int n = static_cast<int>(at.x.size());
    QuasiNewtonUpdate(at.matrix, at.x, at.xPrev, at.g, at.gPrev, at.scale, at.iteration, true);
    // The matrix inverse reports a singular matrix through the library's
    // matrix error function and leaves it as it is: it then serves itself as
    // the inverse.
    OptVector inverse = at.matrix;
    if (n > 0) {
        CMatrix view(inverse.data(), n, n);
        view.Invert();
    }
    d = MatVec(inverse, at.g);
    for (double& e : d) e = -e;
    return true;
}

bool CDavidsonFletcherPowell::Direction(OptVector& d, DescentStep& at)
{
    QuasiNewtonUpdate(at.matrix, at.x, at.xPrev, at.g, at.gPrev, at.scale, at.iteration, false);
    d = MatVec(at.matrix, at.g);
    for (double& e : d) e = -e;
    return true;
}

bool CPolackRibiere::Direction(OptVector& d, DescentStep& at)
{
    const std::size_t n = at.x.size();
    double gg = 0, num = 0;
    for (std::size_t i = 0; i < n; ++i) {
        gg += at.gPrev[i] * at.gPrev[i];
        num += at.g[i] * (at.g[i] - at.gPrev[i]);
    }
    const double beta = gg == 0 ? 1.0 : num / gg;
    for (std::size_t i = 0; i < n; ++i) at.carried[i] = beta * at.carried[i] - at.g[i];
    d = at.carried;
    return true;
}

bool CNewtonRaphson::Direction(OptVector& d, DescentStep& at)
{
    Hessian(at.matrix, at.x, at.g, at.scale, at.h0);
    if (stop) return false;
    d = at.g;
    if (!SolveLinear(at.matrix, d, static_cast<int>(at.x.size()))) d = at.g;
    // Where the criterion curves downwards the Newton step leads uphill,
    // and the described method ended there as if at a minimum: the
    // gradient's way down is taken instead.
    double slope = 0;
    for (std::size_t i = 0; i < d.size(); ++i) slope += d[i] * at.g[i];
    if (!(slope > 0)) d = at.g;
    for (double& e : d) e = -e;
    return true;
}

std::unique_ptr<COptimizationMethod> CreateOptimizationMethod(int index, OptimizationCriterion& owner)
{
    switch (index) {
    case BfgsMethod: return std::make_unique<CBroydonFletcherGoldfarbShanno>(owner);
    case DfpMethod: return std::make_unique<CDavidsonFletcherPowell>(owner);
    case PolakRibiereMethod: return std::make_unique<CPolackRibiere>(owner);
    case NewtonRaphsonMethod: return std::make_unique<CNewtonRaphson>(owner);
    case ContinuousDescentMethod: return std::make_unique<CContinuousDescent>(owner);
    case SteepestDescentMethod: return std::make_unique<CSteepestDescent>(owner);
    case LineClimberMethod: return std::make_unique<CLineClimber>(owner);
    case PerpendicularSearchMethod: return std::make_unique<CPerpendicularSearch>(owner);
    default: return nullptr;
    }
}

int CContinuousDescent::Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale,
                               double tolerance, double step)
{
    if (!Start(xOut, fOut, x)) return kStopped;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0, fx = fOut;
    OptVector g, d(n), previous(n, 0.0), v(n), sum(n);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Gradient(g, x, scale, h0);
        if (stop) return kStopped;
        for (int i = 0; i < n; ++i) d[i] = -g[i] * scale[i];
        const double norm = Norm(d);
        if (norm == 0 || !std::isfinite(norm)) return kConverged;
        for (double& e : d) e /= norm;
        length = ClampStep(length, h0, step);
        double tried = length;
        for (int i = 0; i < n; ++i) {
            v[i] = length * d[i] * scale[i];
            sum[i] = d[i] + previous[i];
        }
        if (Norm(previous) > 0 && Norm(sum) < kTurnThreshold) {
            for (double& e : v) e /= 2;
            length /= 2;
            tried /= 2;
        } else {
            length *= 2;
        }
        Axpy(xOut, x, 1.0, v);
        Evaluate(fOut, xOut);
        if (stop) return kStopped;
        if (fOut < fx) {
            x = xOut;
            fx = fOut;
            previous = d;
        } else {
            previous.assign(n, 0.0);
            length /= 4;
            fOut = fx;
            xOut = x;
            // The end: a step of the smallest length down the gradient is no
            // better. (The described end, a length below the smallest after
            // any step, came as well from halvings while the direction
            // turned at every step across a valley, far from its minimum.)
            if (tried <= h0) return kConverged;
        }
    }
    return kNotConverged;
}

int CLineClimber::Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                         double step)
{
    if (!Start(xOut, fOut, x)) return kStopped;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0, fx = fOut;
    OptVector e(n), probe;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const OptVector start = x;
        const double fStart = fx;
        // A probe that is better moves the point by at least the smallest
        // step: the sweep moved, whatever rounding makes of the distance.
        bool probed = false;
        for (int i = 0; i < n; ++i) {
            e.assign(n, 0.0);
            e[i] = 1.0;
            length = ClampStep(length, h0, step);
            double fp;
            Axpy(probe, x, length * scale[i], e);
            Evaluate(fp, probe);
            if (stop) return kStopped;
            if (fp < fx) {
                x = probe, fx = fp, probed = true;
            } else {
                e[i] = -1.0;
                Axpy(probe, x, length * scale[i], e);
                Evaluate(fp, probe);
                if (stop) return kStopped;
                if (fp <= fx) {
                    probed = probed || fp < fx;
                    x = probe, fx = fp;
                } else {
                    length = h0;
                    e[i] = 1.0;
                }
            }
            const AlongLine found =
                MinimumAlong(xOut, fOut, x, fx, e, step * tolerance * scale[i], length * scale[i], step * scale[i]);
            if (found == AlongLine::Stopped) return kStopped;
            // Nothing better along this parameter: the next one is tried
            // (the described method ended here, however far from the
            // minimum the other parameters were).
            length = ScaledDistance(xOut, x, scale) * 0.5;
            x = xOut;
            fx = fOut;
        }
        xOut = x;
        fOut = fx;
        if (!(fx < fStart) || (!probed && ScaledDistance(start, x, scale) < h0)) return kConverged;
    }
    return kNotConverged;
}

int CPerpendicularSearch::Search(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale,
                                 double tolerance, double step)
{
    if (!Start(xOut, fOut, x)) return kStopped;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    const double smallest = 1.1 * h0;
    double fx = fOut;
    // Each parameter keeps its own step, as it keeps its sign: with one
    // step for all, a parameter at its minimum put the step back to the
    // smallest for the next one at every sweep, which then crept towards
    // its own minimum by twice the smallest step per sweep.
    OptVector sign(n, 1.0), lengths(n, h0);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        // The end: a sweep in which no probe was better, every one of them
        // at the smallest step. Whether the point moved is kept, not
        // measured: a move by the smallest step rounds to a little less
        // when the point is far from 0, which ended the described method
        // after any sweep that moved by that step.
        bool moved = false, small = true;
        for (int i = 0; i < n; ++i) {
            double& length = lengths[static_cast<std::size_t>(i)];
            length = ClampStep(length, h0, step);
            if (length > smallest) small = false;
            const double v = length * scale[i] * sign[i];
            xOut = x;
            xOut[i] += v;
            Evaluate(fOut, xOut);
            if (stop) return kStopped;
            if (fOut < fx) {
                x = xOut, fx = fOut, length *= 2, moved = true;
                continue;
            }
            xOut = x;
            xOut[i] -= v;
            Evaluate(fOut, xOut);
            if (stop) return kStopped;
            if (fOut < fx) {
                x = xOut, fx = fOut, sign[i] = -sign[i], length /= 2, moved = true;
            } else {
                fOut = fx, xOut = x, length = smallest;
            }
        }
        if (!moved && small) return kConverged;
    }
    xOut = x;
    fOut = fx;
    return kNotConverged;
}
