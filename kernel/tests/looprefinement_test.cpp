// Newton corrections after a stalled hybrid solve: they finish a solve that
// is within reach, at a zero solution too, and fail one that is not.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "kernel/systems/looprefinement.h"

namespace {

using Residual = std::function<int(const double*, double*)>;

int Call(void* context, const double* x, double* r) { return (*static_cast<Residual*>(context))(x, r); }

struct Refined {
    int ok;
    std::vector<double> x;
};

Refined Refine(Residual f, std::vector<double> x, std::vector<double> scale, double tolerance)
{
    const int n = static_cast<int>(x.size());
    std::vector<double> work(static_cast<std::size_t>(n * (n + 2)));
    std::vector<int> pivots(static_cast<std::size_t>(n));
    const int ok = kernel::RefineLoopSolution(Call, &f, n, x.data(), scale.data(), tolerance, work.data(),
                                              pivots.data());
    return {ok, x};
}

TEST(LoopRefinement, ALinearPairIsSolvedToRounding)
{
    // x = 0.5 x + 0.25 y + 1, y = 0.1 x - 0.3: x = 37/19, y = -2/19.
    Residual f = [](const double* v, double* r) {
        r[0] = (0.5 * v[0] + 0.25 * v[1] + 1.0) - v[0];
        r[1] = (0.1 * v[0] - 0.3) - v[1];
        return 1;
    };
    const Refined r = Refine(f, {1.9, -0.1}, {1.9, 0.1}, 1e-12);
    ASSERT_EQ(r.ok, 1);
    EXPECT_NEAR(r.x[0], 37.0 / 19.0, 1e-14);
    EXPECT_NEAR(r.x[1], -2.0 / 19.0, 1e-14);
}

TEST(LoopRefinement, AZeroSolutionAmongLargeTermsIsMetToTheTolerance)
{
    // x = 0.5 x + (1000 (1 + x) - 1000): the terms are a thousand times the
    // solution's neighbourhood; the scale is what the solve started from.
    Residual f = [](const double* v, double* r) {
        r[0] = (0.5 * v[0] + (1000.0 * (1.0 + v[0]) - 1000.0)) - v[0];
        return 1;
    };
    const Refined r = Refine(f, {1e-9}, {1e-3}, 1e-12);
    ASSERT_EQ(r.ok, 1);
    EXPECT_LE(std::fabs(r.x[0]), 1e-12);
}

TEST(LoopRefinement, WhatIsOutOfReachFails)
{
    const struct {
        const char* what;
        Residual f;
    } cases[] = {
        // x = x^2 + 1 has no real solution.
        {"no solution", [](const double* v, double* r) { r[0] = v[0] * v[0] + 1.0 - v[0]; return 1; }},
        // x = x + 1: the Jacobian is singular.
        {"singular", [](const double* v, double* r) { r[0] = 1.0; (void)v; return 1; }},
        // The model stops the evaluation.
        {"stopped", [](const double*, double* r) { r[0] = 0.0; return 0; }},
    };
    for (const auto& c : cases) {
        const Refined r = Refine(c.f, {0.5}, {0.5}, 1e-10);
        EXPECT_EQ(r.ok, 0) << c.what;
    }
}

TEST(LoopRefinement, ANonlinearLoopNearItsSolutionIsFinished)
{
    // x = cos x, from three digits.
    Residual f = [](const double* v, double* r) {
        r[0] = std::cos(v[0]) - v[0];
        return 1;
    };
    const Refined r = Refine(f, {0.739}, {0.739}, 1e-13);
    ASSERT_EQ(r.ok, 1);
    EXPECT_NEAR(r.x[0], 0.7390851332151607, 1e-15);
}

}  // namespace
