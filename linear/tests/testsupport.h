#pragma once
// Helpers of the linear-library tests: the reference fixtures of
// testdata/linear, comparisons of root sets and transfer functions, and an
// independent evaluation of a state space's frequency response.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "linear/linearsystem.h"

namespace lineartest {

using Vec = std::vector<double>;
using Cplx = std::complex<double>;

// Lines "<case> <field> <numbers...>" of a fixture file.
class Fixture {
public:
    explicit Fixture(const std::string& name)
    {
        std::string dir = KVX_LINEAR_TESTDATA;
        if (const char* env = std::getenv("KORVEX_TEST_DATA")) dir = std::string(env) + "/linear";
        std::ifstream in(dir + "/" + name);
        EXPECT_TRUE(in.good()) << "missing fixture " << name;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream s(line);
            std::string c, f;
            s >> c >> f;
            Vec v;
            double x;
            while (s >> x) v.push_back(x);
            if (std::find(order_.begin(), order_.end(), c) == order_.end()) order_.push_back(c);
            data_[c][f] = v;
        }
    }
    const Vec& Get(const std::string& c, const std::string& f) const
    {
        static const Vec none;
        auto i = data_.find(c);
        if (i == data_.end()) return none;
        auto j = i->second.find(f);
        return j == i->second.end() ? none : j->second;
    }
    std::vector<Cplx> Roots(const std::string& c, const std::string& f) const
    {
        const Vec& re = Get(c, f + "_re");
        const Vec& im = Get(c, f + "_im");
        std::vector<Cplx> r;
        for (std::size_t i = 0; i < re.size(); ++i) r.emplace_back(re[i], im[i]);
        return r;
    }
    // Case names starting with a prefix, in file order.
    std::vector<std::string> Cases(const std::string& prefix) const
    {
        std::vector<std::string> r;
        for (const std::string& c : order_)
            if (c.rfind(prefix, 0) == 0) r.push_back(c);
        return r;
    }

private:
    std::map<std::string, std::map<std::string, Vec>> data_;
    std::vector<std::string> order_;
};

inline std::vector<Cplx> RootsOf(MyCArray<Complex*>* list)
{
    std::vector<Cplx> r;
    for (int i = 0; i < list->GetSize(); ++i) r.emplace_back(list->items[i]->re, list->items[i]->im);
    return r;
}

// Two root sets agree when each root of one has a distinct partner in the
// other within tol (relative to the root's size, at least absolute tol).
inline ::testing::AssertionResult SameRoots(std::vector<Cplx> a, std::vector<Cplx> b, double tol)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "root counts differ: " << a.size() << " vs " << b.size();
    std::vector<bool> used(b.size(), false);
    for (const Cplx& x : a) {
        int best = -1;
        for (std::size_t j = 0; j < b.size(); ++j)
            if (!used[j] && (best < 0 || std::abs(b[j] - x) < std::abs(b[best] - x))) best = static_cast<int>(j);
        if (std::abs(b[best] - x) > tol * std::max(1.0, std::abs(x)))
            return ::testing::AssertionFailure() << "root " << x << " has no partner (nearest " << b[best] << ")";
        used[best] = true;
    }
    return ::testing::AssertionSuccess();
}

// The system's transfer function, highest power first.
inline void TransferFunction(LinearSystem& s, Vec& num, Vec& den)
{
    num.assign(std::max(0, s.GetNrNumeratorCoefs()), 0.0);
    den.assign(std::max(0, s.GetNrDenominatorCoefs()), 0.0);
    if (!num.empty()) s.GetTransferPolynoms(num.data(), den.data());
}

// Drops leading zeros and makes the denominator monic.
inline void Normalise(Vec& num, Vec& den)
{
    while (den.size() > 1 && den[0] == 0.0) {
        den.erase(den.begin());
        if (num.size() > den.size()) num.erase(num.begin());
    }
    const double lead = den.empty() ? 1.0 : den[0];
    for (double& v : num) v /= lead;
    for (double& v : den) v /= lead;
    while (num.size() > 1 && std::fabs(num[0]) < 1e-12 * (1.0 + std::fabs(num.back()))) num.erase(num.begin());
}

// Coefficient-wise comparison of two transfer functions after
// normalisation, relative to the largest coefficient of each polynomial.
inline ::testing::AssertionResult SameTransferFunction(Vec n1, Vec d1, Vec n2, Vec d2, double tol)
{
    Normalise(n1, d1);
    Normalise(n2, d2);
    auto cmp = [tol](const Vec& x, const Vec& y, const char* what) -> ::testing::AssertionResult {
        // Align at the constant term.
        const std::size_t n = std::max(x.size(), y.size());
        double scale = 1e-300;
        for (double v : x) scale = std::max(scale, std::fabs(v));
        for (double v : y) scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 0; i < n; ++i) {
            const double a = i < x.size() ? x[x.size() - 1 - i] : 0.0;
            const double b = i < y.size() ? y[y.size() - 1 - i] : 0.0;
            if (std::fabs(a - b) > tol * scale)
                return ::testing::AssertionFailure() << what << " coefficient of s^" << i << ": " << a << " vs " << b;
        }
        return ::testing::AssertionSuccess();
    };
    auto r = cmp(n1, n2, "numerator");
    if (!r) return r;
    return cmp(d1, d2, "denominator");
}

inline Cplx Polyval(const Vec& p, Cplx s)
{
    Cplx y = 0.0;
    for (double c : p) y = y * s + c;
    return y;
}

// C (sI - A)^-1 B + D for the first input and output, by Gaussian
// elimination with partial pivoting.
inline Cplx StateSpaceResponse(LinearSystem& sys, Cplx s)
{
    CMatrix* A = sys.GetA();
    CMatrix* B = sys.GetB();
    CMatrix* C = sys.GetC();
    CMatrix* D = sys.GetD();
    const int n = A->rows;
    std::vector<std::vector<Cplx>> m(n, std::vector<Cplx>(n + 1));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) m[i][j] = (i == j ? s : 0.0) - A->GetElement(i, j);
        m[i][n] = B->GetElement(i, 0);
    }
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (std::abs(m[i][k]) > std::abs(m[p][k])) p = i;
        std::swap(m[k], m[p]);
        for (int i = k + 1; i < n; ++i) {
            const Cplx f = m[i][k] / m[k][k];
            for (int j = k; j <= n; ++j) m[i][j] -= f * m[k][j];
        }
    }
    std::vector<Cplx> x(n);
    for (int i = n - 1; i >= 0; --i) {
        Cplx v = m[i][n];
        for (int j = i + 1; j < n; ++j) v -= m[i][j] * x[j];
        x[i] = v / m[i][i];
    }
    Cplx y = D->rows * D->cols > 0 ? D->GetElement(0, 0) : 0.0;
    for (int j = 0; j < n; ++j) y += C->GetElement(0, j) * x[j];
    return y;
}

// The held state space describes the held transfer function: both agree at
// a few points of the complex plane.
inline ::testing::AssertionResult StateSpaceMatchesTransferFunction(LinearSystem& sys, double tol)
{
    Vec num, den;
    TransferFunction(sys, num, den);
    for (Cplx s : {Cplx(0.3, 1.1), Cplx(-0.7, 2.3), Cplx(1.9, -0.4), Cplx(0.05, 7.0)}) {
        const Cplx g = Polyval(num, s) / Polyval(den, s);
        const Cplx h = StateSpaceResponse(sys, s);
        if (std::abs(g - h) > tol * std::max(1.0, std::abs(g)))
            return ::testing::AssertionFailure() << "at s = " << s << ": tf " << g << ", ss " << h;
    }
    return ::testing::AssertionSuccess();
}

inline Vec Coefficients(LinearSystem& s, bool numerator)
{
    Vec n, d;
    TransferFunction(s, n, d);
    return numerator ? n : d;
}

// Whether every value is finite.
inline bool AllFinite(const Vec& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// The 1-state system x' = -x + u, y = x + u/2 that table rows start from;
// SetABCD's result.
inline int SetFirstOrderBase(LinearSystem& s)
{
    double a[] = {-1}, b[] = {1}, c[] = {1}, d[] = {0.5};
    return s.SetABCD(a, b, c, d, 1, 1, 1, 0);
}

}  // namespace lineartest
