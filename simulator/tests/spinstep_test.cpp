// The spin-step rule of the settings pages, on the examples that define it.

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "simulator/dialogs/spinstep.h"

namespace {

// One row of the table: the value and direction handed to SpinStepDouble, the range and step
// limits passed with them, and the value that must come back. Direction 11 steps up and 9 steps
// down. Rows with zero for both step limits show the plain rule, so 0.55 goes up to 0.56.
struct SpinCase {
    const char* name;
    double value;
    int direction;
    double minimum, maximum, minStep, maxStep;
    double expected;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinStep : public ::testing::TestWithParam<SpinCase> {};

TEST_P(SpinStep, StepsByOneUnitOfTheSecondSignificantDigit)
{
    const SpinCase& c = GetParam();
    double value = c.value;
    int direction = c.direction;
    // The call writes through both pointers, so it works on local copies. It returns 1 for a
    // handled step and sets the direction back to 10, the rest position.
    EXPECT_EQ(SpinStepDouble(&value, &direction, nullptr, c.minimum, c.maximum, c.minStep, c.maxStep), 1);
    EXPECT_DOUBLE_EQ(value, c.expected);
    EXPECT_EQ(direction, 10);
}

// Wide enough that no row using it is held at that bound.
constexpr double kBig = 1e307;
// Two rows show the step limits. In SmallestStep the step of 0.01 is raised to 0.05, so 0.05 falls
// to 0; in LargestStep the step of 1000 is cut to 100, so 2000 falls to 1900.
const SpinCase kCases[] = {
    {"HalfUp", 0.5, 11, -kBig, kBig, 0, 0, 0.6},
    {"TwoDigitsUp", 0.55, 11, -kBig, kBig, 0, 0, 0.56},
    {"OneDown", 1, 9, -kBig, kBig, 0, 0, 0.9},
    {"OneUp", 1, 11, -kBig, kBig, 0, 0, 2},
    {"ZeroUp", 0, 11, -kBig, kBig, 0, 0, 1},
    {"ZeroDown", 0, 9, -kBig, kBig, 0, 0, -1},
    {"ZeroDownAtTheBound", 0, 9, 0, kBig, 0, 0, 0},
    {"MinusOneUp", -1, 11, -kBig, kBig, 0, 0, -0.9},
    {"TwoThousandDown", 2000, 9, -kBig, kBig, 0, 0, 1000},
    {"TwoHundredthsUp", 0.02, 11, 0, kBig, 0, 0, 0.03},
    {"TwoHundredthsDown", 0.02, 9, 0, kBig, 0, 0, 0.01},
    {"FifteenThousandthsUp", 0.015, 11, 0, kBig, 0, 0, 0.016},
    {"FiveHundredthsDown", 0.05, 9, 0, kBig, 0, 0, 0.04},
    {"OneHundredthDown", 0.01, 9, 0, kBig, 0, 0, 0.009},
    {"SmallestStep", 0.05, 9, 0, kBig, 0.05, 1, 0},
    {"LargestStep", 2000, 9, -kBig, kBig, 0.05, 100, 1900},
    {"HeldAtTheTop", 9, 11, 0, 9.5, 0, 0, 9.5},
    {"NotANumberGoesToTheBound", std::numeric_limits<double>::quiet_NaN(), 11, 0, 5, 0, 0, 0},
};

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(SpinStep, SpinStep, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpinStepRest, DirectionTenChangesNothing)
{
    double value = 0.5;
    int direction = 10;
    EXPECT_EQ(SpinStepDouble(&value, &direction, nullptr, 0, 1, 0, 0), 0);
    EXPECT_EQ(value, 0.5);
    float single = 0.25f;
    direction = 11;
    EXPECT_EQ(SpinStepFloat(&single, &direction, nullptr, 0.f, 1.f, 0.f, 0.f), 1);
    EXPECT_FLOAT_EQ(single, 0.26f);
}

}  // namespace
