// Step responses simulated on the kernel's methods against closed forms
// (first order, underdamped second order, a direct feed-through, a pure
// gain) and against scipy.signal.step (testdata/stepresponse).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/stepresponse.h"
#include "simulatortest.h"

namespace {

using namespace linearsystems;

class StepResponseTest : public simtest::TablesTest {};

// A system and its exact unit step response. Coefficients run from the highest power down, and num
// is padded with leading zeros to the length of den, because one order is passed for both.
struct ClosedForm {
    const char* name;
    std::vector<double> num, den;
    std::function<double(double)> y;
};

void PrintTo(const ClosedForm& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StepResponseClosedFormTest : public StepResponseTest, public ::testing::WithParamInterface<ClosedForm> {};

TEST_P(StepResponseClosedFormTest, FollowsTheClosedForm)
{
    const ClosedForm& c = GetParam();
    LinearSystem system;
    std::vector<double> num = c.num, den = c.den;
    // The order is one less than the number of coefficients: {1, 1} is s + 1, of order 1.
    ASSERT_EQ(system.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
    StepResponse r;
    ASSERT_EQ(SimulateStepResponse(system, 8.0, r), 1);
    EXPECT_EQ(r.method, 0);  // the first method of the table finishes
    // Without this check an empty record would pass the loop below untested.
    ASSERT_GT(r.time.size(), 10u);
    EXPECT_NEAR(r.time.back(), 8.0, 1e-9);
    for (std::size_t i = 0; i < r.time.size(); ++i)
        ASSERT_NEAR(r.output[i], c.y(r.time[i]), 2e-4) << c.name << " t=" << r.time[i];
}

// Damping ratio and natural frequency of the underdamped case. The damped frequency is 2 * sqrt(1
// - 0.09), about 1.908.
const double kZeta = 0.3, kOmega = 2.0;
const double kDamped = kOmega * std::sqrt(1 - kZeta * kZeta);

INSTANTIATE_TEST_SUITE_P(
    Systems, StepResponseClosedFormTest,
    ::testing::Values(
        ClosedForm{"FirstOrder", {0, 1}, {1, 1}, [](double t) { return 1 - std::exp(-t); }},
        ClosedForm{"Underdamped",
                   {0, 0, kOmega * kOmega},
                   {1, 2 * kZeta * kOmega, kOmega * kOmega},
                   [](double t) {
                       // At t = 0 the bracket is 1 and the exponential is 1, so the response
                       // starts at 0; it settles at 1 as the exponential dies out.
                       return 1 - std::exp(-kZeta * kOmega * t) *
                                      (std::cos(kDamped * t) + kZeta / std::sqrt(1 - kZeta * kZeta) *
                                                                   std::sin(kDamped * t));
                   }},
        ClosedForm{"FeedThrough", {2, 1}, {1, 1}, [](double t) { return 1 + std::exp(-t); }},
        ClosedForm{"PureGain", {3}, {2}, [](double) { return 1.5; }}),
    [](const ::testing::TestParamInfo<ClosedForm>& info) { return std::string(info.param.name); });

TEST_F(StepResponseTest, ThirdOrderAgainstScipy)
{
    // The environment variable, when set, takes the place of the folder built into the test.
    const char* env = std::getenv("KORVEX_TEST_DATA");
    std::ifstream in(std::string(env ? env : KORVEX_TEST_DATA_DIR) + "/stepresponse/third_order.txt");
    ASSERT_TRUE(in);
    std::string header;
    // The header is read off first, because the loop below ends at the first text that is not a
    // pair of numbers.
    std::getline(in, header);
    std::vector<double> t, y;
    double a, b;
    while (in >> a >> b) {
        t.push_back(a);
        y.push_back(b);
    }
    // The rows run from 0 to 10 in steps of 0.01; the count also catches a file whose reading
    // stopped early.
    ASSERT_EQ(t.size(), 1001u);
    LinearSystem system;
    // (s + 3) / (s^3 + 2 s^2 + 3 s + 4).
    double num[] = {0, 0, 1, 3}, den[] = {1, 2, 3, 4};
    ASSERT_EQ(system.SetTransferPolynoms(num, den, 3, 0), 1);
    StepResponse r;
    ASSERT_EQ(SimulateStepResponse(system, 10.0, r), 1);
    ASSERT_GT(r.time.size(), 10u);
    EXPECT_NEAR(r.time.back(), 10.0, 1e-9);
    for (std::size_t i = 0; i < r.time.size(); ++i) {
        const double ti = r.time[i];
        // The row at or before ti: 3.456 gives row 345. The last time, 10, would give row 1000 and
        // is cut to 999, so that row k + 1 exists.
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(ti / 0.01), t.size() - 2);
        // Linear interpolation between the two rows. If the division rounds to just below a whole
        // number, the weight comes out near 1 and the value is still right.
        const double reference = y[k] + (ti - t[k]) / (t[k + 1] - t[k]) * (y[k + 1] - y[k]);
        ASSERT_NEAR(r.output[i], reference, 2e-4) << "t=" << ti;
    }
}

// The system itself is one that can be simulated, so the refusals come from the horizon alone. NaN
// has its own check because it compares false with every number, so a plain test for "not above
// zero" written as <= would let it through.
TEST_F(StepResponseTest, RefusesWhatItCannotSimulate)
{
    LinearSystem system;
    double num[] = {0, 1}, den[] = {1, 1};
    ASSERT_EQ(system.SetTransferPolynoms(num, den, 1, 0), 1);
    StepResponse r;
    EXPECT_EQ(SimulateStepResponse(system, 0.0, r), 0);
    EXPECT_EQ(SimulateStepResponse(system, NAN, r), 0);
}

}  // namespace
