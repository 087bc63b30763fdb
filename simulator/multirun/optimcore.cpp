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
    if (fOut > fx) {
        xOut = x;
        fOut = fx;
        return AlongLine::NoBetter;
    }
    return AlongLine::Better;
}

int CDescentMethod::Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                             double step)
{
    if (!Start(xOut, fOut, x)) return 0;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0;
    double fx = fOut;
    OptVector g, gPrev(n, 0.0), xPrev = x, d(n), carried(n, 0.0), p(n), hm(static_cast<std::size_t>(n) * n, 0.0);
    for (int i = 0; i < n; ++i) hm[i * n + i] = 1.0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Gradient(g, x, scale, h0);
        if (stop) return 0;
        for (int i = 0; i < n; ++i) g[i] *= scale[i];
        DescentStep at{iteration, x, xPrev, g, gPrev, scale, h0, hm, carried};
        if (!Direction(d, at)) return 0;
        gPrev = g;

        const double norm = Norm(d);
        if (norm == 0 || !std::isfinite(norm)) return 1;
        for (int i = 0; i < n; ++i) p[i] = d[i] / norm * scale[i];
        const double pn = Norm(p);
        OptVector unit(n);
        for (int i = 0; i < n; ++i) unit[i] = p[i] / pn;
        length = ClampStep(length, h0, step);
        const AlongLine found = MinimumAlong(xOut, fOut, x, fx, unit, h0 * pn, length * pn, step * pn);
        if (found != AlongLine::Better) return found == AlongLine::NoBetter ? 1 : 0;
        const double moved = ScaledDistance(xOut, x, scale);
        if (moved < h0) return 1;
        length = moved * 0.5;
        xPrev = x;
        x = xOut;
        fx = fOut;
    }
    return 1;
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

int CContinuousDescent::Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale,
                                 double tolerance, double step)
{
    if (!Start(xOut, fOut, x)) return 0;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0, fx = fOut;
    OptVector g, d(n), previous(n, 0.0), v(n), sum(n);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        Gradient(g, x, scale, h0);
        if (stop) return 0;
        for (int i = 0; i < n; ++i) d[i] = -g[i] * scale[i];
        const double norm = Norm(d);
        if (norm == 0 || !std::isfinite(norm)) return 1;
        for (double& e : d) e /= norm;
        length = ClampStep(length, h0, step);
        for (int i = 0; i < n; ++i) {
            v[i] = length * d[i] * scale[i];
            sum[i] = d[i] + previous[i];
        }
        if (Norm(previous) > 0 && Norm(sum) < kTurnThreshold) {
            for (double& e : v) e /= 2;
            length /= 2;
        } else {
            length *= 2;
        }
        Axpy(xOut, x, 1.0, v);
        Evaluate(fOut, xOut);
        if (stop) return 0;
        if (fOut < fx) {
            x = xOut;
            fx = fOut;
            previous = d;
        } else {
            previous.assign(n, 0.0);
            length /= 4;
            fOut = fx;
            xOut = x;
        }
        if (length < h0) return 1;
    }
    return 1;
}

int CLineClimber::Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance,
                           double step)
{
    if (!Start(xOut, fOut, x)) return 0;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0, fx = fOut;
    OptVector e(n), probe;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const OptVector start = x;
        for (int i = 0; i < n; ++i) {
            e.assign(n, 0.0);
            e[i] = 1.0;
            length = ClampStep(length, h0, step);
            double fp;
            Axpy(probe, x, length * scale[i], e);
            Evaluate(fp, probe);
            if (fp < fx) {
                x = probe, fx = fp;
            } else {
                e[i] = -1.0;
                Axpy(probe, x, length * scale[i], e);
                Evaluate(fp, probe);
                if (fp <= fx) {
                    x = probe, fx = fp;
                } else {
                    length = h0;
                    e[i] = 1.0;
                }
            }
            const AlongLine found =
                MinimumAlong(xOut, fOut, x, fx, e, step * tolerance * scale[i], length * scale[i], step * scale[i]);
            if (found != AlongLine::Better) return found == AlongLine::NoBetter ? 1 : 0;
            length = ScaledDistance(xOut, x, scale) * 0.5;
            x = xOut;
            fx = fOut;
        }
        if (ScaledDistance(start, x, scale) < h0) return 1;
    }
    return 1;
}

int CPerpendicularSearch::Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale,
                                   double tolerance, double step)
{
    if (!Start(xOut, fOut, x)) return 0;
    const int n = static_cast<int>(x.size());
    const double h0 = tolerance * step;
    double length = h0, fx = fOut;
    OptVector sign(n, 1.0);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const OptVector start = x;
        for (int i = 0; i < n; ++i) {
            length = ClampStep(length, h0, step);
            const double v = length * scale[i] * sign[i];
            xOut = x;
            xOut[i] += v;
            Evaluate(fOut, xOut);
            if (stop) return 0;
            if (fOut < fx) {
                x = xOut, fx = fOut, length *= 2;
                continue;
            }
            xOut = x;
            xOut[i] -= v;
            Evaluate(fOut, xOut);
            if (stop) return 0;
            if (fOut < fx) {
                x = xOut, fx = fOut, sign[i] = -sign[i], length /= 2;
            } else {
                fOut = fx, xOut = x, length = 1.1 * h0;
            }
        }
        double largest = 0;
        for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs((start[i] - x[i]) / scale[i]));
        // A sweep that moved by exactly the smallest step did move; rounding
        // must not make it look like none.
        if (largest < h0 * (1 - 1e-9)) return 1;
    }
    return 1;
}
