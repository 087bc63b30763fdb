// Runs that start far from time 0, where the doubles that hold the time are
// microseconds apart, give every variable-step method what they give from
// 0: the ball of the model files' guide from starts drawn between 1e6 and
// 3e10, a decay from starts in the tens of 1e9 and Robertson's kinetics from
// 1e11. A step at the least step a method takes there (4 units in the last
// place of the time, rounded a hair below by the method's own arithmetic) is
// never refused.

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using runcases::LastError;
using runcases::Method;

const char* const kVariableStep[] = {"VodeAdams", "BDFMethod", "RungeKuttaFehlberg", "RungeKutta8", "MeBDFiMethod"};

// The ball of the guide: h' = v, v' = -g, and v := -e v where h crosses 0
// downward (its instructions as the guide lists them).
struct GuideBall {
    double g = 9.81, e = 0.8, pulse = 0.0, bounced = 0.0;
    explicit GuideBall(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 10.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        s.AddDynamicInstruction("inv", &f[1], &g, nullptr);
        s.AddDynamicInstruction("ev1", &pulse, &x[0], nullptr);
        s.AddDynamicInstruction("mul", &bounced, &x[1], &e);
        s.AddDynamicInstruction("inv", &bounced, &bounced, nullptr);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &bounced);
    }
};

// h(8) after three bounces, from the guide's closed form.
constexpr double kBallAtEight = 0.84102886748;

// Runs a method from `start` for `span` at the tolerances given; false (with
// the reason added) when the run did not reach its finish time without an
// error. The first state at the finish is left in `answer`.
template <class Model>
testing::AssertionResult Finishes(const char* method, double start, double span, double tolerance, double& answer,
                                  double eventEpsilon = 1e-9)
{
    kerneltest::Outputs().clear();
    Simulator s;
    Model model(s);
    Method m(MethodFactory::Create(method, &s));
    runcases::SetTolerances(*m, tolerance, tolerance);
    s.SetIntegrationMethod(m.get());
    s.eventEpsilon = eventEpsilon;
    const double finish = start + span;
    if (s.Initialize(start, finish) != 1) return testing::AssertionFailure() << "refused: " << LastError();
    runcases::RunToEnd(s);
    answer = s.GetKorvexIndepStates()[0];
    const double reached = s.time;
    const std::string error = LastError();
    s.SetIntegrationMethod(nullptr);
    if (reached != finish || !error.empty())
        return testing::AssertionFailure() << "ended at " << std::to_string(reached) << ": " << error;
    return testing::AssertionSuccess();
}

// The starts of the ball: 30 drawn (fixed seed) evenly in the logarithm
// between 1e6 and 3e10, whole seconds as a user would give them, those
// where Vode Adams ended at the start or at a bounce, and starts just below
// a power of 2, where the units of the time double during the run.
std::vector<double> BallStarts()
{
    std::vector<double> starts = {5e8, 2e9, 79345918.0, 2147483645.0, 17179869180.0};
    std::mt19937_64 draw(89);
    std::uniform_real_distribution<double> exponent(6.0, std::log10(3e10));
    for (int i = 0; i < 30; ++i) starts.push_back(std::floor(std::pow(10.0, exponent(draw))));
    return starts;
}

class FarStarts : public kerneltest::EngineTest {};

// Every variable-step method lands the ball where the closed form says, from
// every start: the bounces are located to the units of the time there (3.8
// microseconds at 3e10), which moves h(8) by less than 3e-5.
TEST_F(FarStarts, TheBallOfTheGuideBouncesRightFromEveryStart)
{
    for (const char* method : kVariableStep) {
        for (const double start : BallStarts()) {
            SCOPED_TRACE(testing::Message() << method << " from " << start);
            double height = 0.0;
            const auto finished = Finishes<GuideBall>(method, start, 8.0, 1e-8, height);
            EXPECT_TRUE(finished);
            if (finished) {
                EXPECT_NEAR(height, kBallAtEight, 3e-5);
            }
        }
    }
}

// y' = -y from y = 1 over 8 at tolerances 1e-10 gives e^-8, within a
// millionth of it, from starts where the least step is 7.6 microseconds.
TEST_F(FarStarts, ADecayGivesItsClosedForm)
{
    for (const char* method : kVariableStep) {
        for (const double start : {11387373336.0, 16833376322.0, 17935691694.0}) {
            SCOPED_TRACE(testing::Message() << method << " from " << start);
            double y = 0.0;
            const auto finished = Finishes<runcases::Decay>(method, start, 8.0, 1e-10, y);
            EXPECT_TRUE(finished);
            if (finished) {
                EXPECT_NEAR(y, std::exp(-8.0), 1e-6 * std::exp(-8.0));
            }
        }
    }
}

// Just below a power of 2 the least step ends past it, where the doubles
// are twice as far apart: four units there may fall between two of them, and
// the least step is the one to the next double instead (9 units below 2^34
// from 3 units below it). Every method gives e^-8 from such starts.
TEST_F(FarStarts, ADecayStartsJustBelowAPowerOfTwo)
{
    const struct {
        double start, tolerance, within;
    } cases[] = {
        {0x1p31 - 3 * 0x1p-22, 1e-10, 2e-6},
        {0x1p34 - 3 * 0x1p-19, 1e-9, 1e-5},
    };
    for (const char* method : kVariableStep) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << method << " from " << std::to_string(c.start));
            double y = 0.0;
            const auto finished = Finishes<runcases::Decay>(method, c.start, 8.0, c.tolerance, y);
            EXPECT_TRUE(finished);
            if (finished) {
                EXPECT_NEAR(y, std::exp(-8.0), c.within * std::exp(-8.0));
            }
        }
    }
}

// Robertson's kinetics from 1e11 (the least step is 6.1e-5 there) give
// y1(0.4) of the published reference solution where the least step meets
// the tolerance. Its start needs shorter steps at 1e-8 from the methods that
// begin at order 1 with a strict error estimate; they end with the error
// that says the time is too far from 0, where they stand right.
TEST_F(FarStarts, RobertsonGivesItsReferenceOrSaysTheTimeIsTooFarFromZero)
{
    const struct {
        const char* method;
        double tolerance;
        bool finishes;
    } cases[] = {
        {"BDFMethod", 1e-8, true},       {"RungeKutta8", 1e-8, true},          {"VodeAdams", 1e-7, true},
        {"MeBDFiMethod", 1e-7, true},    {"VodeAdams", 1e-8, false},           {"MeBDFiMethod", 1e-8, false},
        {"RungeKuttaFehlberg", 1e-8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " at " << c.tolerance);
        double y1 = 0.0;
        const auto finished = Finishes<runcases::Robertson>(c.method, 1e11, 0.4, c.tolerance, y1);
        if (c.finishes) {
            EXPECT_TRUE(finished);
            EXPECT_NEAR(y1, 0.9851721138, 1e-6);
        } else {
            EXPECT_FALSE(finished);
            EXPECT_NE(LastError().find("too far from time 0"), std::string::npos) << LastError();
            EXPECT_NEAR(y1, 1.0, 1e-5);
        }
    }
}

}  // namespace
