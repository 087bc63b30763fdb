// The modified BDF method on the standard stiff problems over their long
// ranges: it reaches the reference solution at the finish time exactly, and
// its work is of the order of the BDF method's.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kerneltest.h"
#include "solverstest.h"
#include "stiffproblems.h"

namespace {

using stiffproblems::Problem;

struct MethodDeleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};

template <class M>
stiffproblems::RunResult RunWith(Problem p, double finish, double rtol, double atol, long long maxSteps)
{
    Simulator s;
    stiffproblems::Model model(s, p);
    std::unique_ptr<M, MethodDeleter> method(new M(&s));
    method->SetRelativeTolerance(rtol);
    method->SetAbsoluteTolerance(atol);
    s.SetIntegrationMethod(method.get());
    return stiffproblems::Run(s, model, finish, maxSteps);
}

struct StiffCase {
    const char* name;
    Problem problem;
    double rtol, atol;
    // Error bound per component: factor (rtol |reference| + atol).
    double factor;
};

class MeBDFiOnStiffProblems : public kerneltest::EngineTest, public ::testing::WithParamInterface<StiffCase> {
protected:
    solverstest::CapturedUnits quiet;
};

TEST_P(MeBDFiOnStiffProblems, ReachesTheReferenceWithWorkOfTheOrderOfBdf)
{
    const StiffCase& c = GetParam();
    const stiffproblems::LongRange& range = stiffproblems::LongRangeOf(c.problem);
    const auto bdf = RunWith<BDFMethod>(c.problem, range.finish, c.rtol, c.atol, 1000000);
    ASSERT_EQ(bdf.time, range.finish);
    // A method whose step locks takes thousands of times the work; twenty
    // times is far beyond a difference of formulas.
    const auto run = RunWith<MeBDFiMethod>(c.problem, range.finish, c.rtol, c.atol, 20 * bdf.steps);
    ASSERT_EQ(run.initialized, 1);
    ASSERT_FALSE(run.stepLimitReached) << "after " << run.steps << " steps at t = " << run.time << " (BDF "
                                       << bdf.steps << " steps)";
    EXPECT_EQ(run.everythingOk, 1);
    EXPECT_EQ(run.time, range.finish) << "the run ends on its finish time";
    EXPECT_LE(run.steps, 3 * bdf.steps + 100);
    EXPECT_LE(run.evaluations, 5.0 * bdf.evaluations + 1000.0);
    for (std::size_t i = 0; i < range.reference.size(); ++i) {
        const double bound = c.factor * (c.rtol * std::fabs(range.reference[i]) + c.atol);
        EXPECT_NEAR(run.states[i], range.reference[i], bound) << "component " << i;
    }
    EXPECT_TRUE(kerneltest::Outputs().empty()) << kerneltest::Outputs()[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeBDFiOnStiffProblems,
    ::testing::Values(StiffCase{"VanDerPolTo3000", Problem::VanDerPol, 1e-6, 1e-6, 1e3},
                      StiffCase{"RobertsonTo4e7", Problem::Robertson, 1e-6, 1e-10, 30.0},
                      // The first step (4e4) fails its error test far below
                      // the ten reductions of ten a minimum step tied to it allows.
                      StiffCase{"RobertsonTo4e7WithATinyAbsoluteTolerance", Problem::Robertson, 1e-6, 1e-12, 30.0},
                      StiffCase{"HiresTo321", Problem::Hires, 1e-6, 1e-9, 250.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
