#pragma once
// Shared helpers of the solver tests: capture of the solvers' output lines
// and small dense-matrix utilities.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/solvers/fortranunits.h"

namespace solverstest {

struct Line {
    int unit;
    std::string text;
};

// Records every line the solvers write while it lives.
class CapturedUnits {
public:
    CapturedUnits() { solvers::FortranUnits::SetSink(&Record, this); }
    ~CapturedUnits() { solvers::FortranUnits::SetSink(nullptr); }
    CapturedUnits(const CapturedUnits&) = delete;
    CapturedUnits& operator=(const CapturedUnits&) = delete;

    std::vector<std::string> Texts(int unit) const
    {
        std::vector<std::string> texts;
        for (const Line& line : lines)
            if (line.unit == unit) texts.push_back(line.text);
        return texts;
    }
    std::string Joined() const
    {
        std::string all;
        for (const Line& line : lines) all += line.text + "\n";
        return all;
    }

    std::vector<Line> lines;

private:
    static void Record(int unit, std::string_view text, void* context)
    {
        static_cast<CapturedUnits*>(context)->lines.push_back({unit, std::string(text)});
    }
};

// A column-major n x n matrix with entries in [-1, 1] plus a diagonal that
// makes it well conditioned (diagonally dominant by `dominance`).
inline std::vector<double> RandomMatrix(int n, int lda, std::uint32_t seed, double dominance = 1.0)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(lda) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) a[i + static_cast<std::size_t>(j) * lda] = uniform(generator);
    for (int i = 0; i < n; ++i) a[i + static_cast<std::size_t>(i) * lda] += dominance * n * (i % 2 ? -1.0 : 1.0);
    return a;
}

inline std::vector<double> RandomVector(int n, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-10.0, 10.0);
    std::vector<double> v(n);
    for (double& x : v) x = uniform(generator);
    return v;
}

}  // namespace solverstest
