// Mixed-radix FFT. The length is split into factors f1 .. fk (preferably
// 10, 8, 5, 4, 3, 2); the input is put into digit-reversed order, and pass i
// combines f_i transforms of length S_i = f1 ... f(i-1) into transforms of
// length S_i f_i, in place, until one transform of length n remains.
// The digit reversal and every pass's twiddles depend on n only: they are
// computed once per length and kept in a small cache shared by all threads.

#include "simulator/analysis/fft.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kMaxPrime = 37;

struct Cx {
    double re;
    double im;
};

inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(double f, Cx a) { return {f * a.re, f * a.im}; }
inline Cx Mul(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
// j a and -j a
inline Cx TimesJ(Cx a) { return {-a.im, a.re}; }
inline Cx TimesMinusJ(Cx a) { return {a.im, -a.re}; }

// Constants of the 3-, 5- and 8-point butterflies (u5 = 2 pi / 5).
const double c3_1 = -1.5;                // cos(2 pi / 3) - 1
const double c3_2 = 0.86602540378444;    // sin(2 pi / 3)
const double c5_1 = -1.25;               // (cos(u5) + cos(2 u5)) / 2 - 1
const double c5_2 = 0.55901699437495;    // (cos(u5) - cos(2 u5)) / 2
const double c5_3 = -0.95105651629515;   // -sin(u5)
const double c5_4 = -1.5388417685876;    // -(sin(u5) + sin(2 u5))
const double c5_5 = 0.36327126400268;    // sin(u5) - sin(2 u5)
const double c8 = 0.70710678118655;      // 1 / sqrt(2)

[[gnu::always_inline]] inline void Dft2(Cx* a)
{
    const Cx t = a[1];
    a[1] = a[0] - t;
    a[0] = a[0] + t;
}

[[gnu::always_inline]] inline void Dft3(Cx* a)
{
    const Cx t1 = a[1] + a[2];
    const Cx d = a[1] - a[2];
    const Cx y0 = a[0] + t1;
    const Cx s1 = y0 + c3_1 * t1;
    const Cx m = c3_2 * d;
    a[0] = y0;
    a[1] = s1 + TimesMinusJ(m);
    a[2] = s1 + TimesJ(m);
}

[[gnu::always_inline]] inline void Dft4(Cx* a)
{
    const Cx t0 = a[0] + a[2], t1 = a[0] - a[2];
    const Cx t2 = a[1] + a[3], t3 = a[1] - a[3];
    a[0] = t0 + t2;
    a[2] = t0 - t2;
    a[1] = t1 + TimesMinusJ(t3);
    a[3] = t1 + TimesJ(t3);
}

[[gnu::always_inline]] inline void Dft5(Cx* a)
{
    const Cx t1 = a[1] + a[4], t2 = a[2] + a[3];
    const Cx t3 = a[1] - a[4], t4 = a[3] - a[2];
    const Cx t5 = t1 + t2;
    const Cx y0 = a[0] + t5;
    const Cx s1 = y0 + c5_1 * t5;
    const Cx m2 = c5_2 * (t1 - t2);
    const Cx m3 = c5_3 * (t3 + t4);
    const Cx s3 = m3 - c5_4 * t4;
    const Cx s5 = m3 + c5_5 * t3;
    const Cx s2 = s1 + m2, s4 = s1 - m2;
    a[0] = y0;
    a[1] = s2 + TimesJ(s3);
    a[4] = s2 + TimesMinusJ(s3);
    a[2] = s4 + TimesJ(s5);
    a[3] = s4 + TimesMinusJ(s5);
}

// Two 4-point transforms of the even and odd elements, combined with the
// eighth roots of unity.
[[gnu::always_inline]] inline void Dft8(Cx* a)
{
    Cx e[4] = {a[0], a[2], a[4], a[6]};
    Cx o[4] = {a[1], a[3], a[5], a[7]};
    Dft4(e);
    Dft4(o);
    const Cx w[4] = {{1.0, 0.0}, {c8, -c8}, {0.0, -1.0}, {-c8, -c8}};
    for (int k = 0; k < 4; ++k) {
        const Cx t = Mul(w[k], o[k]);
        a[k] = e[k] + t;
        a[k + 4] = e[k] - t;
    }
}

// Two 5-point transforms combined with the tenth roots of unity w.
[[gnu::always_inline]] inline void Dft10(Cx* a, const Cx* w)
{
    Cx e[5] = {a[0], a[2], a[4], a[6], a[8]};
    Cx o[5] = {a[1], a[3], a[5], a[7], a[9]};
    Dft5(e);
    Dft5(o);
    for (int k = 0; k < 5; ++k) {
        const Cx t = Mul(w[k], o[k]);
        a[k] = e[k] + t;
        a[k + 5] = e[k] - t;
    }
}

// Any odd prime R: the R-point transform directly, pairing j with R - j.
// cosTab and sinTab hold cos and sin of 2 pi m / R. R is a template
// argument for the common primes (loops unrolled), else 0 and r is used.
template <int R>
[[gnu::always_inline]] inline void DftOdd(Cx* a, int r, const double* cosTab, const double* sinTab)
{
    if (R) r = R;
    const int half = (r - 1) / 2;
    Cx sum[kMaxPrime / 2 + 1], dif[kMaxPrime / 2 + 1];
    Cx y0 = a[0];
    for (int j = 1; j <= half; ++j) {
        sum[j] = a[j] + a[r - j];
        dif[j] = a[j] - a[r - j];
        y0 = y0 + sum[j];
    }
    Cx out[kMaxPrime];
    out[0] = y0;
    for (int k = 1; k <= half; ++k) {
        Cx c = a[0], s = {0.0, 0.0};
        int m = 0;  // (j k) mod r
        for (int j = 1; j <= half; ++j) {
            m += k;
            if (m >= r) m -= r;
            c = c + cosTab[m] * sum[j];
            s = s + sinTab[m] * dif[j];
        }
        // X_k = c - j s, X_(R-k) = c + j s
        out[k] = c + TimesMinusJ(s);
        out[r - k] = c + TimesJ(s);
    }
    for (int k = 0; k < r; ++k) a[k] = out[k];
}

constexpr double kPi = 3.14159265358979323846;

// One pass: f = r transforms of length span combined, m times over.
struct Pass {
    int r = 1;
    unsigned span = 1;
    unsigned m = 1;
    // Powers 1 .. r-1 of exp(-2 pi i g / (span r)) for g = 1 .. span-1,
    // r-1 to a g (g = 0 needs none).
    std::vector<Cx> twiddles;
    // cos and sin of 2 pi k / r for the general odd-prime butterfly.
    std::vector<double> cosTab, sinTab;
};

struct Plan {
    unsigned n = 0;
    std::vector<unsigned> perm;  // x[t] = input[perm[t]]
    std::vector<Pass> passes;
    Cx tenth[5] = {};
};

std::shared_ptr<const Plan> MakePlan(unsigned n, const int* factors, int count)
{
    auto plan = std::make_shared<Plan>();
    plan->n = n;
    for (int k = 0; k < 5; ++k) plan->tenth[k] = {std::cos(kPi * k / 5.0), -std::sin(kPi * k / 5.0)};

    // Remaining lengths M_i = n / (f1 ... fi), M_0 = n.
    std::vector<unsigned> remaining(count + 1);
    remaining[0] = n;
    for (int i = 1; i <= count; ++i) remaining[i] = remaining[i - 1] / factors[i - 1];

    // Digit reversal: output t = sum r_i S_i takes input s = sum r_i M_i,
    // counted like an odometer whose lowest digit is r_1.
    plan->perm.resize(n);
    {
        std::vector<int> digit(count + 1, 0);
        unsigned s = 0;
        for (unsigned t = 0; t + 1 < n; ++t) {
            plan->perm[t] = s;
            s += remaining[1];
            ++digit[0];
            for (int j = 0; j + 1 < count && digit[j] == factors[j]; ++j) {
                digit[j] = 0;
                s = s + remaining[j + 2] - remaining[j];
                ++digit[j + 1];
            }
        }
        plan->perm[n - 1] = n - 1;
    }

    unsigned span = 1;
    plan->passes.resize(count);
    for (int i = 0; i < count; ++i) {
        Pass& p = plan->passes[i];
        const int r = factors[i];
        p.r = r;
        p.span = span;
        p.m = remaining[i + 1];
        const unsigned length = span * static_cast<unsigned>(r);
        if (r != 1 && r != 2 && r != 3 && r != 4 && r != 5 && r != 8 && r != 10) {
            p.cosTab.resize(r);
            p.sinTab.resize(r);
            for (int k = 0; k < r; ++k) {
                p.cosTab[k] = std::cos(2.0 * kPi * k / r);
                p.sinTab[k] = std::sin(2.0 * kPi * k / r);
            }
        }
        if (r > 1 && span > 1) {
            p.twiddles.resize(static_cast<std::size_t>(span) * (r - 1));
            Cx* tw = p.twiddles.data();
            for (unsigned g = 0; g < span; ++g)
                for (int k = 1; k < r; ++k) {
                    const double angle = 2.0 * kPi * static_cast<double>((static_cast<unsigned long long>(g) * k) % length) / length;
                    *tw++ = {std::cos(angle), -std::sin(angle)};
                }
        }
        span = length;
    }
    return plan;
}

// The plans of the lengths used last, newest first. Few lengths recur in
// practice; a plan costs about 20 bytes a point.
constexpr std::size_t kCachedPlans = 8;
std::mutex planMutex;
std::vector<std::shared_ptr<const Plan>> planCache;

std::shared_ptr<const Plan> PlanFor(unsigned n, const int* factors, int count)
{
    {
        std::lock_guard<std::mutex> lock(planMutex);
        for (std::size_t i = 0; i < planCache.size(); ++i)
            if (planCache[i]->n == n) {
                std::shared_ptr<const Plan> plan = planCache[i];
                planCache.erase(planCache.begin() + static_cast<std::ptrdiff_t>(i));
                planCache.insert(planCache.begin(), plan);
                return plan;
            }
    }
    // Built outside the lock: two threads asking for the same new length at
    // once both build it, and one copy is kept.
    std::shared_ptr<const Plan> plan = MakePlan(n, factors, count);
    std::lock_guard<std::mutex> lock(planMutex);
    for (const auto& cached : planCache)
        if (cached->n == n) return cached;
    planCache.insert(planCache.begin(), plan);
    if (planCache.size() > kCachedPlans) planCache.pop_back();
    return plan;
}

// One pass over x. R is the radix, or 0 for the general odd prime p.r;
// the transforms are visited block by block so memory is read in order.
template <int R, class Butterfly>
void RunPass(Cx* x, const Pass& p, Butterfly butterfly)
{
    const int r = R ? R : p.r;
    const unsigned span = p.span;
    const std::size_t length = static_cast<std::size_t>(span) * r;
    Cx block[R ? R : kMaxPrime];
    for (unsigned b = 0; b < p.m; ++b) {
        Cx* blockBase = x + b * length;
        // g = 0 takes no twiddles.
        for (int k = 0; k < r; ++k) block[k] = blockBase[static_cast<std::size_t>(k) * span];
        butterfly(block);
        for (int k = 0; k < r; ++k) blockBase[static_cast<std::size_t>(k) * span] = block[k];
        const Cx* tw = p.twiddles.data();
        for (unsigned g = 1; g < span; ++g) {
            Cx* base = blockBase + g;
            tw += r - 1;
            block[0] = base[0];
            for (int k = 1; k < r; ++k) block[k] = Mul(base[static_cast<std::size_t>(k) * span], tw[k - 1]);
            butterfly(block);
            for (int k = 0; k < r; ++k) base[static_cast<std::size_t>(k) * span] = block[k];
        }
    }
}

template <int R>
void RunOddPass(Cx* x, const Pass& p)
{
    const int r = p.r;
    const double* c = p.cosTab.data();
    const double* s = p.sinTab.data();
    RunPass<R>(x, p, [r, c, s](Cx* a) { DftOdd<R>(a, r, c, s); });
}

}  // namespace

int FftFactors(unsigned n, int factors[kFftMaxFactors])
{
    if (n == 0) return 0;
    if (n == 1) {
        factors[0] = 1;
        return 1;
    }
    std::vector<unsigned> f;
    unsigned m = n;
    static const unsigned radices[] = {10, 8, 5, 4, 3, 2};
    for (unsigned r : radices) {
        while (m > 1 && m % r == 0) {
            f.push_back(r);
            m /= r;
        }
    }
    // 8 * 2 becomes 4 * 4.
    if (f.size() >= 2 && f.back() == 2) {
        for (std::size_t i = f.size() - 1; i-- > 0;) {
            if (f[i] == 8) {
                f[i] = 4;
                f.back() = 4;
                break;
            }
        }
    }
    for (unsigned k = 2; m > 1 && k < std::sqrt(static_cast<double>(m)) + 1; ++k) {
        while (m % k == 0) {
            f.push_back(k);
            m /= k;
        }
    }
    if (m > 1) f.push_back(m);
    if (f.size() > static_cast<std::size_t>(kFftMaxFactors)) return 0;
    for (unsigned v : f)
        if (v > static_cast<unsigned>(kMaxPrime)) return 0;
    const int count = static_cast<int>(f.size());
    for (int i = 0; i < count; ++i) factors[i] = static_cast<int>(f[count - 1 - i]);
    return count;
}

int fft(unsigned n, const double* re, const double* im, double* outRe, double* outIm)
{
    if (n == 0) {
        std::fprintf(stderr, "Error in fft():  NumSamples=%u is not power of two\n", n);
        return 0;
    }
    if (!re || !outRe || !outIm) {
        std::fprintf(stderr, "Error in fft():  missing input or output array\n");
        return 0;
    }
    int factors[kFftMaxFactors];
    const int count = FftFactors(n, factors);
    if (count == 0) {
        // Name the prime that is too large.
        unsigned m = n, p = 2, largest = 1;
        while (m > 1) {
            if (static_cast<unsigned long long>(p) * p > m) {
                largest = m;
                break;
            }
            while (m % p == 0) {
                m /= p;
                largest = p;
            }
            ++p;
        }
        std::fprintf(stderr, "\nPrime factor of FFT length too large : %6u", largest);
        return 0;
    }

    const std::shared_ptr<const Plan> plan = PlanFor(n, factors, count);
    std::vector<Cx> x(n);
    const unsigned* perm = plan->perm.data();
    if (im)
        for (unsigned t = 0; t < n; ++t) x[t] = {re[perm[t]], im[perm[t]]};
    else
        for (unsigned t = 0; t < n; ++t) x[t] = {re[perm[t]], 0.0};

    for (const Pass& p : plan->passes) {
        switch (p.r) {
        case 1: break;
        case 2: RunPass<2>(x.data(), p, [](Cx* a) { Dft2(a); }); break;
        case 3: RunPass<3>(x.data(), p, [](Cx* a) { Dft3(a); }); break;
        case 4: RunPass<4>(x.data(), p, [](Cx* a) { Dft4(a); }); break;
        case 5: RunPass<5>(x.data(), p, [](Cx* a) { Dft5(a); }); break;
        case 8: RunPass<8>(x.data(), p, [](Cx* a) { Dft8(a); }); break;
        case 10: {
            const Cx* w = plan->tenth;
            RunPass<10>(x.data(), p, [w](Cx* a) { Dft10(a, w); });
            break;
        }
        case 7: RunOddPass<7>(x.data(), p); break;
        case 11: RunOddPass<11>(x.data(), p); break;
        case 13: RunOddPass<13>(x.data(), p); break;
        default: RunOddPass<0>(x.data(), p); break;
        }
    }

    for (unsigned t = 0; t < n; ++t) {
        outRe[t] = x[t].re;
        outIm[t] = x[t].im;
    }
    return 1;
}
