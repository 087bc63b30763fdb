// The rules by which instructions read cells: integers, one-based indices,
// truth values and name operands.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "kernel/instruction.h"
#include "platform/texttable.h"

namespace {

// Calls the cell-reading functions directly, with no simulator, to fix how one double is taken as
// an integer, an index, a truth value or a text name. Tables of values and expected readings cover
// the number rules, with the two constants here supplying the non-finite inputs. The name rule
// needs texts stored first and released afterwards. The last case checks both effects of a domain
// error: the thrown text and the bits left in the result cell.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(CellRules, IntegersTruncateTowardZeroAndWrapAsTheLow32BitsOfA64BitConversion)
{
    struct Case {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {-0.5, 0},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {2147483648.0, -2147483647 - 1},  // 0x80000000
        {3.0e9, -1294967296},             // 3000000000 - 2^32
        {4294967296.0 + 5.0, 5},
        {-3.0e9, 1294967296},
        // Outside the 64-bit range and NaN: the "integer indefinite"
        // 0x8000000000000000, whose low 32 bits are 0.
        {1.0e19, 0},
        {-1.0e19, 0},
        {inf, 0},
        {-inf, 0},
        {nan, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
    EXPECT_EQ(TruncateToInt64(nan), INT64_MIN);
    // -2^63 fits in 64 bits, so here the minimum is the true value, while for NaN and 2^63 it
    // marks a failed conversion.
    EXPECT_EQ(TruncateToInt64(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(TruncateToInt64(9223372036854775808.0), INT64_MIN);
    // 2^63 - 1024 is the largest double below 2^63, so it must still convert exactly.
    EXPECT_EQ(TruncateToInt64(9223372036854774784.0), 9223372036854774784LL);
}

TEST(CellRules, OneBasedIndicesSelectTheNearestElementBelowOrAboveAWholeNumber)
{
    struct Case {
        double index;
        int position;
    } cases[] = {{1.0, 0}, {0.95, 0}, {1.05, 0}, {1.89, 0}, {2.0, 1}, {1.95, 1}, {10.0, 9}, {0.9, 0}, {0.5, 0}};
    // 1.89 stays at position 0 but 1.95 moves up to 1, so only values just below a whole number
    // round up. 0.5 and 0.9 still give 0, not a negative position.
    for (const Case& c : cases) EXPECT_EQ(IndexPosition(c.index), c.position) << c.index;
}

TEST(CellRules, ACellIsTrueWhenUnequalToZeroAndNaNIsFalse)
{
    EXPECT_TRUE(IsTrue(1.0));
    EXPECT_TRUE(IsTrue(-1e-300));
    EXPECT_TRUE(IsTrue(inf));
    EXPECT_FALSE(IsTrue(0.0));
    EXPECT_FALSE(IsTrue(-0.0));
    EXPECT_FALSE(IsTrue(nan));
}

TEST(CellRules, ANameOperandIsACellHoldingATextIdAndEmptyTextsCountAsAbsent)
{
    double named = platform::StoreText("motor.x");
    double empty = platform::StoreText("");
    double none = 0.0;
    double notAnId = 2.5;
    EXPECT_STREQ(NameOperand(&named), "motor.x");
    EXPECT_EQ(NameOperand(&empty), nullptr);
    EXPECT_EQ(NameOperand(&none), nullptr);
    EXPECT_EQ(NameOperand(&notAnId), nullptr);
    EXPECT_EQ(NameOperand(nullptr), nullptr);
    platform::ReleaseText(named);
    platform::ReleaseText(empty);
}

TEST(CellRules, ADomainErrorLeavesTheNaNPatternInTheResultAndThrowsTheText)
{
    // Starts as an ordinary number, so the pattern found below must have been written before the
    // throw.
    double result = 1.0;
    try {
        ThrowDomainError(&result, "Division by zero");
        FAIL() << "nothing thrown";
    } catch (const char* text) {
        EXPECT_STREQ(text, "Division by zero");
    }
    std::uint64_t bits;
    // A NaN is unequal even to itself, so the bits are compared instead of the value.
    std::memcpy(&bits, &result, sizeof bits);
    EXPECT_EQ(bits, 0xFFF0000000000001ULL);
}

}  // namespace
