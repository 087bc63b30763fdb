// Mixed-radix FFT. The length is split into factors f1 .. fk (preferably
// 10, 8, 5, 4, 3, 2); the input is put into digit-reversed order, and pass i
// combines f_i transforms of length S_i = f1 ... f(i-1) into transforms of
// length S_i f_i, in place, until one transform of length n remains.

#include "simulator/analysis/fft.h"

#include <cmath>
#include <cstdio>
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

void Dft2(Cx* a)
{
    const Cx t = a[1];
    a[1] = a[0] - t;
    a[0] = a[0] + t;
}

void Dft3(Cx* a)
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

void Dft4(Cx* a)
{
    const Cx t0 = a[0] + a[2], t1 = a[0] - a[2];
    const Cx t2 = a[1] + a[3], t3 = a[1] - a[3];
    a[0] = t0 + t2;
    a[2] = t0 - t2;
    a[1] = t1 + TimesMinusJ(t3);
    a[3] = t1 + TimesJ(t3);
}

void Dft5(Cx* a)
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
void Dft8(Cx* a)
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

// Two 5-point transforms combined with the tenth roots of unity.
void Dft10(Cx* a)
{
    Cx e[5] = {a[0], a[2], a[4], a[6], a[8]};
    Cx o[5] = {a[1], a[3], a[5], a[7], a[9]};
    Dft5(e);
    Dft5(o);
    static const double kPi = 3.14159265358979323846;
    for (int k = 0; k < 5; ++k) {
        const Cx w = {std::cos(kPi * k / 5.0), -std::sin(kPi * k / 5.0)};
        const Cx t = Mul(w, o[k]);
        a[k] = e[k] + t;
        a[k + 5] = e[k] - t;
    }
}

// Any odd prime R: the R-point transform directly, pairing j with R - j.
// cosTab and sinTab hold cos and sin of 2 pi m / R.
void DftOdd(Cx* a, int r, const double* cosTab, const double* sinTab)
{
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
        for (int j = 1; j <= half; ++j) {
            const int m = (j * k) % r;
            c = c + cosTab[m] * sum[j];
            s = s + sinTab[m] * dif[j];
        }
        // X_k = c - j s, X_(R-k) = c + j s
        out[k] = c + TimesMinusJ(s);
        out[r - k] = c + TimesJ(s);
    }
    for (int k = 0; k < r; ++k) a[k] = out[k];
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

    // Remaining lengths M_i = n / (f1 ... fi), M_0 = n.
    std::vector<unsigned> remaining(count + 1);
    remaining[0] = n;
    for (int i = 1; i <= count; ++i) remaining[i] = remaining[i - 1] / factors[i - 1];

    // Digit reversal: output t = sum r_i S_i takes input s = sum r_i M_i,
    // counted like an odometer whose lowest digit is r_1.
    std::vector<Cx> x(n);
    {
        std::vector<int> digit(count + 1, 0);
        unsigned s = 0;
        for (unsigned t = 0; t + 1 < n; ++t) {
            x[t] = {re[s], im ? im[s] : 0.0};
            s += remaining[1];
            ++digit[0];
            for (int j = 0; j + 1 < count && digit[j] == factors[j]; ++j) {
                digit[j] = 0;
                s = s + remaining[j + 2] - remaining[j];
                ++digit[j + 1];
            }
        }
        x[n - 1] = {re[n - 1], im ? im[n - 1] : 0.0};
    }

    static const double kPi = 3.14159265358979323846;
    unsigned span = 1;
    Cx block[kMaxPrime];
    std::vector<double> cosTab(kMaxPrime), sinTab(kMaxPrime);
    for (int i = 0; i < count; ++i) {
        const int r = factors[i];
        const unsigned m = remaining[i + 1];
        const unsigned length = span * static_cast<unsigned>(r);
        const bool general = r != 1 && r != 2 && r != 3 && r != 4 && r != 5 && r != 8 && r != 10;
        if (general)
            for (int k = 0; k < r; ++k) {
                cosTab[k] = std::cos(2.0 * kPi * k / r);
                sinTab[k] = std::sin(2.0 * kPi * k / r);
            }
        Cx twiddle[kMaxPrime];
        for (unsigned g = 0; g < span; ++g) {
            // Powers of exp(-2 pi i g / length).
            for (int k = 1; k < r; ++k) {
                const double angle = 2.0 * kPi * static_cast<double>((static_cast<unsigned long long>(g) * k) % length) / length;
                twiddle[k] = {std::cos(angle), -std::sin(angle)};
            }
            for (unsigned b = 0; b < m; ++b) {
                Cx* base = x.data() + static_cast<std::size_t>(b) * length + g;
                block[0] = base[0];
                for (int k = 1; k < r; ++k)
                    block[k] = g == 0 ? base[static_cast<std::size_t>(k) * span] : Mul(base[static_cast<std::size_t>(k) * span], twiddle[k]);
                switch (r) {
                case 1: break;
                case 2: Dft2(block); break;
                case 3: Dft3(block); break;
                case 4: Dft4(block); break;
                case 5: Dft5(block); break;
                case 8: Dft8(block); break;
                case 10: Dft10(block); break;
                default: DftOdd(block, r, cosTab.data(), sinTab.data()); break;
                }
                for (int k = 0; k < r; ++k) base[static_cast<std::size_t>(k) * span] = block[k];
            }
        }
        span = length;
    }

    for (unsigned t = 0; t < n; ++t) {
        outRe[t] = x[t].re;
        outIm[t] = x[t].im;
    }
    return 1;
}
