// Mathematical functions with their domain checks. Reference values were
// computed once with mpmath at 60 digits and rounded to the nearest double.

#include <cfloat>
#include <limits>

#include "kerneltest.h"

namespace {

using kerneltest::Bits;
using kerneltest::EngineTest;
using kerneltest::UlpDistance;

// NaN serves here both as an operand and as a marker in the expected column. It compares unequal
// to everything, itself included, so tests that meet it go through std::isnan or the bit pattern.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

class MathFunctions : public EngineTest {};

TEST_F(MathFunctions, ResultsAreWithinOneUlpOfTheCorrectlyRoundedValue)
{
    // Functions of one operand carry r = 0.0. For "at2", q is the ordinate and r the abscissa: (0,
    // -1) gives pi, where swapped operands would give -pi/2. Some rows sit where the plain formula
    // breaks down: at 1e200 the square in "ach" would overflow, and for "ath" at 1e-20 the sum 1 +
    // q rounds to 1, so the logarithm would be 0 instead of 1e-20.
    const struct {
        const char* mnemonic;
        double q;
        double r;
        double expected;
    } cases[] = {
        {"sin", 0.5, 0.0, 0.479425538604203},
        {"sin", 1000000.0, 0.0, -0.34999350217129294},
        {"cos", 2.0, 0.0, -0.4161468365471424},
        {"tan", 1.0, 0.0, 1.5574077246549023},
        {"asn", 0.5, 0.0, 0.5235987755982989},
        {"acs", -0.3, 0.0, 1.8754889808102941},
        {"atn", 2.0, 0.0, 1.1071487177940904},
        {"at2", 1.0, 0.0, 1.5707963267948966},
        {"at2", -1.0, -1.0, -2.356194490192345},
        {"at2", 0.0, -1.0, 3.141592653589793},
        {"snh", 1.5, 0.0, 2.1292794550948173},
        {"csh", -2.0, 0.0, 3.7621956910836314},
        {"tnh", 0.7, 0.0, 0.6043677771171635},
        {"ash", 0.5, 0.0, 0.48121182505960347},
        {"ash", -1.0e10, 0.0, -23.7189981105004},  // cancels to log(0) in the textbook formula
        {"ash", 2.0e200, 0.0, 461.90331295992905}, // q*q overflows in the textbook formula
        {"ash", -1.0e300, 0.0, -691.4686750787737},
        {"ach", 2.0, 0.0, 1.3169578969248168},
        {"ach", 1.0e200, 0.0, 461.2101657793691},
        {"ath", 0.5, 0.0, 0.5493061443340549},
        {"ath", 1.0e-20, 0.0, 1.0e-20},
        {"ath", -0.9, 0.0, -1.4722194895832204},
        {"exp", 1.0, 0.0, 2.718281828459045},
        {"exp", 709.0, 0.0, 8.218407461554972e+307},
        {"exp", 708.5, 0.0, 4.984716099444166e+307},
        {"exp", -700.0, 0.0, 9.85967654375977e-305},
        {"ex2", 10.0, 0.0, 1024.0},
        {"ex2", 0.5, 0.0, 1.4142135623730951},
        {"exx", 3.0, 0.0, 1000.0},
        {"exx", -2.0, 0.0, 0.01},
        {"exx", 0.5, 0.0, 3.1622776601683795},
        {"log", 10.0, 0.0, 2.302585092994046},
        {"lg2", 8.0, 0.0, 3.0},
        {"lg2", 10.0, 0.0, 3.321928094887362},
        {"lgx", 1000.0, 0.0, 3.0},
        {"lgx", 2.0, 0.0, 0.3010299956639812},
        {"sqt", 2.0, 0.0, 1.4142135623730951},
    };
    for (const auto& c : cases) {
        double result = Run(c.mnemonic, c.q, c.r);
        // One step between neighbouring doubles is allowed, because the C library's functions need
        // not round correctly in every case.
        EXPECT_LE(UlpDistance(result, c.expected), 1)
            << c.mnemonic << "(" << c.q << ", " << c.r << ") = " << result << ", expected " << c.expected;
    }
}

TEST_F(MathFunctions, ExactAndLimitingValues)
{
    // The exponentials differ at overflow: "exp" stops at DBL_MAX, since e^710 lies beyond the
    // limit near e^709.78, while "ex2" at 1024 and "exx" at 400 give infinity. At the low end
    // e^-708.5 would be a subnormal number, and 0.0 is expected in its place.
    const struct {
        const char* mnemonic;
        double q;
        double expected;  // NaN: a NaN result is expected
    } cases[] = {
        {"ach", 1.0, 0.0},
        {"exp", 710.0, DBL_MAX},  // overflow gives the largest finite double
        {"exp", inf, DBL_MAX},
        {"exp", -708.5, 0.0},  // flushed below -708
        {"exp", -709.0, 0.0},
        {"exp", -inf, 0.0},
        {"exp", nan, nan},  // passed on, not hidden as 0.0
        {"exp", 0.0, 1.0},
        {"ex2", 1024.0, inf},
        {"ex2", -1.0, 0.5},
        {"ex2", nan, nan},
        {"exx", 400.0, inf},
        {"sin", nan, nan},
        {"atn", inf, 1.5707963267948966},
        {"tnh", 800.0, 1.0},
        {"sqt", 0.0, 0.0},
        {"ath", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        double result = Run(c.mnemonic, c.q);
        // EXPECT_EQ fails for two NaNs, so these rows need a check of their own. The other rows
        // must match exactly, with no ulp allowance.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(result)) << c.mnemonic << "(" << c.q << ") = " << result;
        else
            EXPECT_EQ(result, c.expected) << c.mnemonic << "(" << c.q << ")";
    }
    // The square root of negative zero is negative zero and no domain error, as in IEEE 754. Since
    // -0.0 == 0.0, the comparison alone would accept either zero, and only signbit tells them
    // apart.
    double root = Run("sqt", -0.0);
    EXPECT_EQ(root, 0.0);
    EXPECT_TRUE(std::signbit(root));
}

TEST_F(MathFunctions, ArgumentsOutsideTheDomainAreDomainErrorsWithTheFunctionsText)
{
    // Where one mnemonic has several texts, the row shows which part of the formula fails. For
    // "ach", log(q + sqrt(q*q - 1)), 0.5 puts -0.75 under the root, while -2 passes the root (3)
    // and leaves about -0.27 for the logarithm. For "ath", 1 makes the divisor 1 - q zero, -1
    // makes the logarithm's argument zero, and anything beyond gets the arctan text. Infinity is
    // refused by the logarithms and "sqt" as well, not only NaN and negative numbers.
    const struct {
        const char* mnemonic;
        double q;
        const char* text;
    } cases[] = {
        {"asn", 1.5, "bad argument for arcsin function"},
        {"asn", -1.0000001, "bad argument for arcsin function"},
        {"asn", nan, "bad argument for arcsin function"},
        {"acs", -1.5, "bad argument for arccos function"},
        {"acs", inf, "bad argument for arccos function"},
        {"ash", inf, "bad argument for log function in ash instruction"},
        {"ash", nan, "bad argument for log function in ash instruction"},
        {"ach", 0.5, "bad argument for sqrt function in ach instruction"},
        {"ach", nan, "bad argument for sqrt function in ach instruction"},
        {"ach", inf, "bad argument for sqrt function in ach instruction"},
        {"ach", -2.0, "bad argument for log function in ach instruction"},
        {"ach", -1.0, "bad argument for log function in ach instruction"},
        {"ath", 1.0, "Division by zero in ath instruction"},
        {"ath", -1.0, "bad argument for log function in ath instruction"},
        {"ath", 1.5, "bad argument for arctan function"},
        {"ath", -inf, "bad argument for arctan function"},
        {"ath", nan, "bad argument for arctan function"},
        {"log", 0.0, "bad argument for log instruction"},
        {"log", -1.0, "bad argument for log instruction"},
        {"log", inf, "bad argument for log instruction"},
        {"log", nan, "bad argument for log instruction"},
        {"lg2", 0.0, "bad argument for log2 instruction"},
        {"lg2", inf, "bad argument for log2 instruction"},
        {"lgx", -1.0, "bad argument for log10 instruction"},
        {"lgx", nan, "bad argument for log10 instruction"},
        {"sqt", -1.0, "bad argument for sqrt instruction"},
        {"sqt", inf, "bad argument for sqrt instruction"},
        {"sqt", nan, "bad argument for sqrt instruction"},
    };
    for (const auto& c : cases) {
        // A new string for each row keeps the text of an earlier row from satisfying this one.
        std::string thrown;
        double result = Run(c.mnemonic, c.q, 0.0, &thrown);
        EXPECT_EQ(thrown, c.text) << c.mnemonic << "(" << c.q << ")";
        // The pattern is a NaN (exponent bits all set, fraction not zero), so only its bits can be
        // compared. It differs from the quiet NaN that some rows pass in, so an operand merely
        // handed through would not match.
        EXPECT_EQ(Bits(result), 0xFFF0000000000001ULL) << c.mnemonic << "(" << c.q << ")";
    }
}

TEST_F(MathFunctions, OverflowOfSinhAndCoshIsThrownAsAMathErrorText)
{
    // cosh(710.5) is about e^710.5 / 2 = e^709.81, just above the largest double at about
    // e^709.78, so this row lies close behind the limit. The text quotes the operand with its
    // sign, followed by three dots.
    const struct {
        const char* mnemonic;
        double q;
        const char* text;
    } cases[] = {
        {"snh", 800.0, "Math Error: Overflow range error\nin function sinh(800...)"},
        {"snh", -800.0, "Math Error: Overflow range error\nin function sinh(-800...)"},
        {"csh", -710.5, "Math Error: Overflow range error\nin function cosh(-710.5...)"},
    };
    for (const auto& c : cases) {
        std::string thrown;
        // The 7.0 handed in as the last argument must come back as the result: an overflow leaves
        // neither an infinity nor a NaN there.
        double result = Run(c.mnemonic, c.q, 0.0, &thrown, 7.0);
        EXPECT_EQ(thrown, c.text);
        EXPECT_EQ(result, 7.0);
    }
    // Infinite arguments are no error.
    EXPECT_EQ(Run("snh", -inf), -inf);
    EXPECT_EQ(Run("csh", inf), inf);
}

}  // namespace
